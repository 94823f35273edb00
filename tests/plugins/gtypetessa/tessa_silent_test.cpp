// The export's whole time-out budget against an agent that never answers: two GETs of four
// sends of ten seconds each, then an error.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/plugins/gtypetessa/plugin_loader.h"
#include "tests/support/temp_prefix.h"

namespace tessa_test {
namespace {

constexpr const char* kSilentAddress = "127.0.0.14";  // nothing listens here

TEST(TessaSilentAgentTest, IsAnErrorAfterAbout80Seconds) {
    zent_test::TempPrefix prefix;
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.ok());
    ServerProbeInfo info = MakeRecord(kSilentAddress, "", "public");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plugin.Probe(&info), ZENT_ERROR);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::seconds(75));
    EXPECT_LT(elapsed, std::chrono::seconds(120));
}

}  // namespace
}  // namespace tessa_test
