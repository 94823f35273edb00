// The ORVIK plug-in loaded by path, asked through its export about agents on loopback
// (snmpsimd data files, a scripted responder), and its trace file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/gtypeorvik/orvik_probe.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/query/walk_limits.h"
#include "tests/plugins/gtypeorvik/orvik_plugin.h"
#include "tests/support/agent_environment.h"
#include "tests/support/udp_responder.h"
#include "tests/support/udp_responder_scripts.h"

namespace orvik_test {
namespace {

constexpr const char* kSimAddress = "127.0.0.15";        // snmpsimd: the ORVIK data files
constexpr const char* kResponderAddress = "127.0.0.17";  // the scripted responder
constexpr const char* kOtherAddress = "127.0.0.18";

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kSimAddress,
      {ZENT_SNMP_FIXTURE("orvik-one.snmprec"), ZENT_SNMP_FIXTURE("orvik-two.snmprec"),
       ZENT_SNMP_FIXTURE("orvik-near.snmprec"), ZENT_SNMP_FIXTURE("orvik-elsewhere.snmprec"),
       ZENT_SNMP_FIXTURE("emptytable.snmprec")}}}));

class OrvikAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        ASSERT_TRUE(plugin_.ok()) << PluginPath();
    }
    zent_test::TempPrefix prefix_;
    LoadedPlugin plugin_;
};

TEST_F(OrvikAgentTest, AnswersByTheSecondColumnAndTracesTheCall) {
    struct Case {
        const char* community;
        std::int32_t answer;
        int instances;
    };
    const Case cases[] = {
        {"orvik-one", 0, 1},       {"orvik-two", 0, 2},  {"orvik-near", 1, 0},
        {"orvik-elsewhere", 1, 0}, {"emptytable", 1, 0},
    };
    const std::string tracePath = PrepareTraceDrive(prefix_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.community);
        ServerProbeInfo info = MakeRecord(kSimAddress, "", c.community, "secret-set");
        EXPECT_EQ(plugin_.Probe(&info), c.answer);
        const std::string trace = prefix_.ReadFile(tracePath);
        EXPECT_EQ(WithoutAddress(trace),
                  ExpectedTrace(kSimAddress, "", 4711, c.instances, c.answer == 0));
        EXPECT_EQ(trace.find(c.community), std::string::npos) << "no community in the trace";
        EXPECT_EQ(trace.find("secret-set"), std::string::npos);
    }
}

// The decision's reason: rows read, rows matching, or how the walk failed.
TEST_F(OrvikAgentTest, TheReasonSaysWhatTheWalkFound) {
    const std::string table = "table 1.3.6.1.4.1.59081.2.18.22.1.2.10";
    struct Case {
        const char* server;
        const char* community;
        std::int32_t answer;
        std::string reason;
    } cases[] = {
        {kSimAddress, "orvik-one", ZENT_YES,
         "1 row of " + table + " holds \"Korvex ORVIK\" in column 2 (3 rows read)"},
        {kSimAddress, "orvik-two", ZENT_YES,
         "2 rows of " + table + " hold \"Korvex ORVIK\" in column 2 (3 rows read)"},
        {kSimAddress, "orvik-elsewhere", ZENT_NO,
         "no row of " + table + " holds \"Korvex ORVIK\" in column 2 (2 rows read)"},
        {kSimAddress, "emptytable", ZENT_NO,
         "no row of " + table + " holds \"Korvex ORVIK\" in column 2 (0 rows read)"},
        // Nothing listens there.
        {kOtherAddress, "public", ZENT_NO,
         table + " could not be read: no answer from the agent (-113) after 0 rows read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.community);
        ProbeRequest request;
        request.serverName = c.server;
        request.getCommunity = c.community;
        const ProbeOutcome outcome = OrvikProbe(request, {1, 0}, nullptr);
        EXPECT_EQ(outcome.answer, c.answer);
        EXPECT_EQ(outcome.reason, c.reason);
    }
}

// The record is read within its slots: the server name is the address, the address text
// is shown as it was given.
TEST_F(OrvikAgentTest, ASecondCallLeavesOnlyItsOwnLines) {
    const std::string tracePath = PrepareTraceDrive(prefix_);
    ServerProbeInfo first = MakeRecord(kSimAddress, "10.9.9.9", "orvik-two");
    first.Oid = -3;
    EXPECT_EQ(plugin_.Probe(&first), 0);
    EXPECT_EQ(WithoutAddress(prefix_.ReadFile(tracePath)),
              ExpectedTrace(kSimAddress, "10.9.9.9", -3, 2, true));
    ServerProbeInfo second = MakeRecord(kSimAddress, "", "orvik-near");
    EXPECT_EQ(plugin_.Probe(&second), 1);
    EXPECT_EQ(WithoutAddress(prefix_.ReadFile(tracePath)),
              ExpectedTrace(kSimAddress, "", 4711, 0, false));
}

// The answer never depends on the trace.
TEST_F(OrvikAgentTest, AnswersWhenTheTraceCannotBeWritten) {
    struct Case {
        const char* name;
        void (*arrange)(const zent_test::TempPrefix&);
    };
    const Case cases[] = {
        {"no drive g:", [](const zent_test::TempPrefix&) {}},
        {"no folder Quillmark",
         [](const zent_test::TempPrefix& p) { p.LinkDrive('g', p.MakeDir("g")); }},
        {"a directory in the way",
         [](const zent_test::TempPrefix& p) {
             p.LinkDrive('g', p.MakeDir("g"));
             p.MakeDir("g/Quillmark/orviktrace.txt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zent_test::TempPrefix prefix;
        c.arrange(prefix);
        ServerProbeInfo yes = MakeRecord(kSimAddress, "", "orvik-one");
        EXPECT_EQ(plugin_.Probe(&yes), 0);
        ServerProbeInfo no = MakeRecord(kSimAddress, "", "orvik-near");
        EXPECT_EQ(plugin_.Probe(&no), 1);
        EXPECT_EQ(prefix.ReadFile("g/Quillmark/orviktrace.txt"), "");
    }
}

// A symbolic link at the trace file's name is not followed: the file it points to stays as
// it was, and the answers are those of any call.
TEST_F(OrvikAgentTest, ASymbolicLinkAtTheTracesNameIsNotWrittenThrough) {
    prefix_.LinkDrive('g', prefix_.MakeDir("g"));
    prefix_.MakeDir("g/Quillmark");
    prefix_.WriteFile("elsewhere.txt", "kept\n");
    std::filesystem::create_symlink(prefix_.Path("elsewhere.txt"),
                                    prefix_.Path("g/Quillmark/orviktrace.txt"));
    ServerProbeInfo yes = MakeRecord(kSimAddress, "", "orvik-one");
    EXPECT_EQ(plugin_.Probe(&yes), ZENT_YES);
    ServerProbeInfo no = MakeRecord(kSimAddress, "", "orvik-near");
    EXPECT_EQ(plugin_.Probe(&no), ZENT_NO);
    EXPECT_EQ(prefix_.ReadFile("elsewhere.txt"), "kept\n");
}

// Two calls at the same time from two threads: one of them holds the trace file, the
// other answers without it; both answer correctly.
TEST_F(OrvikAgentTest, TwoCallsAtOnceBothAnswerCorrectly) {
    const std::string tracePath = PrepareTraceDrive(prefix_);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> ready{0};
        std::int32_t answers[2] = {-1, -1};
        const char* communities[2] = {"orvik-two", "orvik-elsewhere"};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&, t] {
                ServerProbeInfo info = MakeRecord(kSimAddress, "", communities[t]);
                ++ready;
                while (ready < 2) {
                }
                answers[t] = plugin_.Probe(&info);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(answers[0], 0);
        EXPECT_EQ(answers[1], 1);
        const std::string trace = WithoutAddress(prefix_.ReadFile(tracePath));
        EXPECT_TRUE(trace == ExpectedTrace(kSimAddress, "", 4711, 2, true) ||
                    trace == ExpectedTrace(kSimAddress, "", 4711, 0, false))
            << "one call's lines, whole: " << trace;
    }
}

// An agent whose walk fails part way: the rows read before the failure are not counted.
TEST_F(OrvikAgentTest, AWalkThatFailsPartWayAnswersNo) {
    zent_test::UdpResponder responder;
    std::string why;
    bool denied = false;
    // Every answer repeats instance 1 with the product name in every column.
    const bool started = responder.Start(
        kResponderAddress, kOtherAddress,
        [](const zent_test::BerPacket& request, int) {
            zent_test::BerPacket answer = zent_test::ResponderAnswer(request);
            for (auto& bind : answer.vars) {
                if (bind.name.size() == 15)
                    bind.name.push_back(1);
                bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
            }
            return std::vector<zent_test::ResponderAction>{zent_test::ResponderSend(answer)};
        },
        &why, &denied);
    if (!started) {
        if (denied)
            ZENT_SKIP_OR_FAIL(why);
        FAIL() << why;
    }
    const std::string tracePath = PrepareTraceDrive(prefix_);
    ServerProbeInfo info = MakeRecord(kResponderAddress, "", "public");
    EXPECT_EQ(plugin_.Probe(&info), 1);
    EXPECT_EQ(WithoutAddress(prefix_.ReadFile(tracePath)),
              ExpectedTrace(kResponderAddress, "", 4711, -116, false));
}

// Resident and peak resident size of this process, in KiB, from /proc/self/status.
struct Memory {
    long residentKib = -1;
    long peakKib = -1;
};
Memory ProcessMemory() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            memory.residentKib = std::stol(line.substr(6));
        } else if (line.rfind("VmHWM:", 0) == 0) {
            memory.peakKib = std::stol(line.substr(6));
        }
    }
    return memory;
}

class OrvikResponderTest : public OrvikAgentTest {
  protected:
    void Serve(zent_test::ResponderScript script) {
        std::string why;
        bool denied = false;
        if (!responder_.Start(kResponderAddress, kOtherAddress, std::move(script), &why, &denied)) {
            if (denied)
                ZENT_SKIP_OR_FAIL(why);
            FAIL() << why;
        }
    }
    zent_test::UdpResponder responder_;
};

// An agent whose table never ends (every GETNEXT answered with the next instance, every
// row naming the product): the walk stops at its row bound, and the probe answers no with
// the bound's code. Elapsed time and memory growth are printed.
TEST_F(OrvikResponderTest, AnEndlessTableEndsInBoundedTimeAndMemory) {
    // Far past the bound; a walk without one reads all of these and answers yes.
    constexpr std::int64_t kServedRows = 10 * FIRM_TABLE_MAX_ROWS;
    responder_.KeepAtMost(16);
    zent_test::ScriptedTable table{
        kOrvikTable, 3, zent_test::kEndlessRows, {"srv", kOrvikType, "1"}, kServedRows};
    Serve(zent_test::TableScript(table));
    const std::string tracePath = PrepareTraceDrive(prefix_);
    ServerProbeInfo info = MakeRecord(kResponderAddress, "", "public");

    const Memory before = ProcessMemory();
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t answer = plugin_.Probe(&info);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Memory after = ProcessMemory();
    const int requests = responder_.RequestCount();
    std::printf(
        "[ endless table ] %d GETNEXTs in %.2f s; resident %ld KiB -> %ld KiB "
        "(+%ld KiB), peak %ld KiB -> %ld KiB (+%ld KiB)\n",
        requests, seconds, before.residentKib, after.residentKib,
        after.residentKib - before.residentKib, before.peakKib, after.peakKib,
        after.peakKib - before.peakKib);

    EXPECT_EQ(answer, ZENT_NO);
    EXPECT_EQ(WithoutAddress(prefix_.ReadFile(tracePath)),
              ExpectedTrace(kResponderAddress, "", 4711, QUERY_ERR_WALK_LIMIT, false));
    EXPECT_EQ(requests, FIRM_TABLE_MAX_ROWS + 1) << "the rows, and the one past the bound";
    EXPECT_LT(seconds, 60.0) << "it ended";

    // The reason names the bound.
    ProbeRequest request;
    request.serverName = kResponderAddress;
    request.getCommunity = "public";
    const ProbeOutcome outcome = OrvikProbe(request, {1, 0}, nullptr);
    EXPECT_EQ(outcome.answer, ZENT_NO);
    EXPECT_EQ(outcome.reason, std::string("table ") + kOrvikTable + " could not be read: " +
                                  SnmpTxCodeText(QUERY_ERR_WALK_LIMIT) + " (-118) after " +
                                  std::to_string(FIRM_TABLE_MAX_ROWS) + " rows read");
}

// Answers that are no table: an error status outside 1 to 5 is a failure with a code of
// its own, never a count of rows; a value with a NUL byte inside is not the product name,
// whatever comes before the NUL.
TEST_F(OrvikResponderTest, AnAnswerThatIsNoTableAnswersNo) {
    using zent_test::AnswerShape;
    using zent_test::ScriptedTable;
    const std::string product = kOrvikType;
    const auto failing = [&](std::int32_t errorStatus) {
        AnswerShape shape;
        shape.errorStatus = errorStatus;
        shape.errorIndex = 1;
        shape.value = product;
        shape.intoFirstInstance = true;
        return zent_test::ShapedAnswerScript(shape);
    };
    const auto table = [&](std::int64_t rows, const std::string& column2) {
        return zent_test::TableScript(ScriptedTable{kOrvikTable, 3, rows, {"srv", column2, "1"}});
    };
    struct Case {
        const char* what;
        zent_test::ResponderScript script;
        std::int32_t answer;
        int instances;
    };
    const Case cases[] = {
        {"two rows naming the product", table(2, product), ZENT_YES, 2},
        {"error status 6", failing(6), ZENT_NO, SNMP_TX_ERR_ERROR_STATUS},
        {"error status 2^31-1", failing(2147483647), ZENT_NO, SNMP_TX_ERR_ERROR_STATUS},
        {"error status -1", failing(-1), ZENT_NO, SNMP_TX_ERR_ERROR_STATUS},
        {"the product name, a NUL and more", table(1, product + std::string(1, '\0') + "tail"),
         ZENT_NO, 0},
    };
    const std::string tracePath = PrepareTraceDrive(prefix_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.script);
        ServerProbeInfo info = MakeRecord(kResponderAddress, "", "public");
        EXPECT_EQ(plugin_.Probe(&info), c.answer);
        EXPECT_EQ(WithoutAddress(prefix_.ReadFile(tracePath)),
                  ExpectedTrace(kResponderAddress, "", 4711, c.instances, c.answer == ZENT_YES));
    }
}

}  // namespace
}  // namespace orvik_test
