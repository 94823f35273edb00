// Both probe plug-ins as the console uses them on Windows: loaded with LoadLibraryA,
// ZENTIsMyType bound by its plain name and called about real agents on the Linux side
// (snmpsimd at ZENT_WIN_AGENT; nothing listens at ZENT_WIN_SILENT).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/windows/wine_support.h"

namespace wine_test {
namespace {

constexpr char kTracePath[] = "g:\\Quillmark\\orviktrace.txt";

// The three lines of the ORVIK trace, each ending in CR LF, with the table object's
// address (which differs from run to run) left out.
std::string OrvikTrace(const std::string& server, int instances, bool yes) {
    return "GTYPEORVIK.DLL ServerName = " + server + ", ip addr = , OID = 4711\r\n" +
           "GTYPEORVIK.DLL instances = " + std::to_string(instances) +
           ", rowpos = 2, type = Korvex ORVIK, pFirmTable = \r\n" + "GTYPEORVIK.DLL returning " +
           (yes ? "ZENT_YES" : "ZENT_NO") + "\r\n";
}

std::string WithoutTableAddress(std::string trace) {
    const std::string marker = "pFirmTable = ";
    const std::size_t at = trace.find(marker);
    if (at == std::string::npos) {
        return trace;
    }
    std::size_t end = at + marker.size();
    while (end < trace.size() && std::isalnum(static_cast<unsigned char>(trace[end]))) {
        ++end;
    }
    return trace.erase(at + marker.size(), end - at - marker.size());
}

class PluginsUnderWine : public ::testing::Test {
  protected:
    void SetUp() override {
        agent_ = Setting("ZENT_WIN_AGENT");
        silent_ = Setting("ZENT_WIN_SILENT");
        ASSERT_FALSE(agent_.empty()) << "ZENT_WIN_AGENT names no agent";
        CreateDirectoryA("g:\\Quillmark", nullptr);
        DeleteFileA(kTracePath);
    }
    std::string agent_;
    std::string silent_;
};

TEST_F(PluginsUnderWine, TessaAnswersYesAndNoFromTheAgent) {
    const Plugin tessa(KitFile("gtypetessa.dll"));
    ASSERT_TRUE(tessa.ok()) << KitFile("gtypetessa.dll");
    EXPECT_EQ(tessa.Probe(agent_, "tessa-yes"), ZENT_YES);
    EXPECT_EQ(tessa.Probe(agent_, "tessa-forty"), ZENT_NO);
    // Asked again, the same answer: nothing is kept between calls.
    EXPECT_EQ(tessa.Probe(agent_, "tessa-yes"), ZENT_YES);
}

TEST_F(PluginsUnderWine, OrvikAnswersAndWritesItsThreeTraceLines) {
    const Plugin orvik(KitFile("gtypeorvik.dll"));
    ASSERT_TRUE(orvik.ok()) << KitFile("gtypeorvik.dll");
    struct Case {
        const char* community;
        std::int32_t answer;
        int instances;
    };
    for (const Case& c : {Case{"orvik-one", ZENT_YES, 1}, Case{"orvik-two", ZENT_YES, 2},
                          Case{"orvik-near", ZENT_NO, 0}}) {
        SCOPED_TRACE(c.community);
        EXPECT_EQ(orvik.Probe(agent_, c.community), c.answer);
        const std::string trace = ReadBinary(kTracePath);
        EXPECT_NE(trace.find("pFirmTable = "), std::string::npos) << trace;
        EXPECT_EQ(WithoutTableAddress(trace), OrvikTrace(agent_, c.instances, c.answer == 0));
        EXPECT_EQ(trace.find("\r\r\n"), std::string::npos) << "line ends translated twice";
    }
}

TEST_F(PluginsUnderWine, BothLoadSideBySideAndKeepTheirOwnAnswers) {
    const Plugin tessa(KitFile("gtypetessa.dll"));
    const Plugin orvik(KitFile("gtypeorvik.dll"));
    ASSERT_TRUE(tessa.ok() && orvik.ok());
    EXPECT_EQ(tessa.Probe(agent_, "orvik-one"), ZENT_NO);
    EXPECT_EQ(orvik.Probe(agent_, "tessa-yes"), ZENT_NO);
    EXPECT_EQ(orvik.Probe(agent_, "orvik-one"), ZENT_YES);
    EXPECT_EQ(tessa.Probe(agent_, "tessa-yes"), ZENT_YES);
}

// A silent agent takes the probe's whole time-out budget: ORVIK two sends of 8 seconds,
// TESSA two GETs of four 10-second sends. Each runs as a CTest test of its own.
TEST_F(PluginsUnderWine, SilentOrvikIsNoAndTheTraceSaysWhy) {
    ASSERT_FALSE(silent_.empty());
    const Plugin orvik(KitFile("gtypeorvik.dll"));
    ASSERT_TRUE(orvik.ok());
    EXPECT_EQ(orvik.Probe(silent_, "public"), ZENT_NO);
    EXPECT_EQ(WithoutTableAddress(ReadBinary(kTracePath)), OrvikTrace(silent_, -113, false));
}

TEST_F(PluginsUnderWine, SilentTessaIsAnError) {
    ASSERT_FALSE(silent_.empty());
    const Plugin tessa(KitFile("gtypetessa.dll"));
    ASSERT_TRUE(tessa.ok());
    EXPECT_EQ(tessa.Probe(silent_, "public"), ZENT_ERROR);
}

}  // namespace
}  // namespace wine_test
