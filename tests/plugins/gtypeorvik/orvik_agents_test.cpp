// The ORVIK plug-in loaded by path, asked through its export about agents on loopback
// (snmpsimd data files, a scripted responder), and its trace file.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "plugins/gtypeorvik/orvik_probe.h"
#include "tests/plugins/gtypeorvik/orvik_plugin.h"
#include "tests/support/agent_environment.h"
#include "tests/support/udp_responder.h"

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

}  // namespace
}  // namespace orvik_test
