// What the built plug-in offers to whoever loads it, and what it brings into the process.
#include <gtest/gtest.h>

#include <link.h>

#include <string>

#include "tests/plugins/gtypeorvik/orvik_plugin.h"

namespace orvik_test {
namespace {

bool LoadedInProcess(const std::string& fragment) {
    struct Search {
        std::string fragment;
        bool found = false;
    } search{fragment};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name &&
                std::string(info->dlpi_name).find(s->fragment) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

TEST(OrvikExportsTest, OnlyZENTIsMyTypeIsBoundByName) {
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.ok()) << PluginPath();
    for (const char* hidden : {"_Z10OrvikProbeRK12ProbeRequestRK13ProbeSettingsPKc",
                               "nms_snmp_request", "_ZN9FirmTableC1E7CStringiP7HostMgti",
                               "ZentAnswerProbe", "_ZN11CNmDb3SetupC1Ei", "_ZN11CNmDb3SetupC2Ei"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(GetProcAddress(plugin.module(), hidden), nullptr);
    }
}

// The plug-in offers no construction entry of the database set-up class, so it needs no
// database library to load.
TEST(OrvikExportsTest, LoadingItBringsNoDatabaseLibrary) {
    ASSERT_FALSE(LoadedInProcess("libdbstore")) << "the test itself must not link it";
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.ok());
    EXPECT_FALSE(LoadedInProcess("libdbstore"));
    EXPECT_TRUE(LoadedInProcess("gtypeorvik"));
}

TEST(OrvikExportsTest, ANullRecordIsAnError) {
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.ok());
    EXPECT_EQ(plugin.Probe(nullptr), 2);
}

}  // namespace
}  // namespace orvik_test
