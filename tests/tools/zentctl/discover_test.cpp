// zentctl servers and discover, run as child processes against real agents: the group-object
// rows a mix of servers gives, what a second run changes when agents change their answers,
// that an error keeps membership, that a kind no group lists is never asked, and how
// membership follows groups that go.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/tools/zentctl/discover_fixture.h"
#include "tests/tools/zentctl/terminal_child.h"

namespace {

using zent_test::ChildResult;
using zentctl_test::Contains;
using zentctl_test::kFailed;
using zentctl_test::kOk;
using zentctl_test::kSomeError;
using zentctl_test::kUsage;

constexpr const char* kSim = "127.0.0.85";       // snmpsimd with TESSA and ORVIK data
constexpr const char* kSilent = "127.0.0.86";    // nothing listens
constexpr const char* kChanging = "127.0.0.87";  // snmpsimd started by the tests themselves

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kSim,
      {ZENT_SNMP_FIXTURE("tessa-yes.snmprec"), ZENT_SNMP_FIXTURE("tessa-forty.snmprec"),
       ZENT_SNMP_FIXTURE("orvik-one.snmprec"), ZENT_SNMP_FIXTURE("orvik-elsewhere.snmprec")}}}));

const char kTessaYes[] =
    "1.3.6.1.2.1.1.1.0|4|Generic server\n1.3.6.1.4.1.59081.2.18.22.1.2.1.0|4|4\n";
const char kTessaNo[] =
    "1.3.6.1.2.1.1.1.0|4|Generic server\n1.3.6.1.4.1.59081.2.18.22.1.2.1.0|4|40\n";

class DiscoverTest : public zentctl_test::DiscoverFixture {
  protected:
    // A short time-out: the silent servers cost a second each, in parallel.
    ChildResult Discover(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"discover", "-t", "1", "-r", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    // Serves each (community, data) with snmpsimd on kChanging.
    void Serve(const std::vector<std::pair<std::string, std::string>>& data) {
        changing_.Stop();
        std::vector<std::string> files;
        for (const auto& [community, content] : data) {
            files.push_back(WriteFile("agent-data/" + community + ".snmprec", content));
        }
        std::string error;
        ASSERT_TRUE(changing_.Start(kChanging, files, &error)) << error;
    }

    zent_test::SnmpsimAgent changing_;
};

// TESSA's group lists SERVER (every subtype) and NODE.KORVEX, ORVIK's SERVER.KORVEX: each
// server is asked by the groups whose types cover it, and only the yes answers are rows.
TEST_F(DiscoverTest, AMixOfServersGivesExactlyTheExpectedRows) {
    AddServer("tessa-generic", "SERVER.GENERIC", kSim, "tessa-yes");
    AddServer("tessa-forty", "SERVER.TESSA", kSim, "tessa-forty");
    AddServer("korvex-orvik", "SERVER.KORVEX", kSim, "orvik-one");
    AddServer("korvex-other", "server.korvex", kSim, "orvik-elsewhere");
    AddServer("node-korvex", "NODE.KORVEX", kSim, "tessa-yes");
    // Kinds no group lists, at an address where a question would end in error.
    AddServer("node-generic", "NODE.GENERIC", kSilent, "public");
    AddServer("printer", "PRINTER", kSilent, "public");

    const ChildResult r = Discover({"-j", "4"});
    ASSERT_EQ(r.exitCode, kOk) << r.out << r.err;
    EXPECT_EQ(Members(),
              (std::vector<std::string>{"MIRAVEL Group|node-korvex", "MIRAVEL Group|tessa-generic",
                                        "ORVIK Group|korvex-orvik"}));
    const struct {
        const char* group;
        const char* server;
        const char* start;  // the change word and what follows the server's name
    } report[] = {
        {"MIRAVEL Group", "tessa-generic", "joined     tessa-generic (oid 1): private type"},
        {"MIRAVEL Group", "tessa-forty", "unchanged  tessa-forty (oid 2): not a member; "},
        {"MIRAVEL Group", "korvex-orvik", "unchanged  korvex-orvik (oid 3): not a member; "},
        {"MIRAVEL Group", "korvex-other", "unchanged  korvex-other (oid 4): not a member; "},
        {"MIRAVEL Group", "node-korvex", "joined     node-korvex (oid 5): "},
        {"ORVIK Group", "korvex-orvik", "joined     korvex-orvik (oid 3): 1 row of table"},
        {"ORVIK Group", "korvex-other", "unchanged  korvex-other (oid 4): not a member; "},
    };
    for (const auto& line : report) {
        SCOPED_TRACE(std::string(line.group) + " / " + line.server);
        EXPECT_EQ(ReportLine(r.out, line.group, line.server).rfind(line.start, 0), 0u) << r.out;
    }
    // Asked by no group: absent from every report, and no question of them ended in error.
    EXPECT_FALSE(Contains(r.out, "node-generic")) << r.out;
    EXPECT_FALSE(Contains(r.out, "printer")) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "Group 'MIRAVEL Group' (id 1, SERVER, NODE.KORVEX): 5 asked, 2 "
                         "joined, 0 left, 3 unchanged, 0 error"))
        << r.out;
    EXPECT_TRUE(Contains(r.err, "7 questions: 3 yes, 4 no, 0 error in ")) << r.err;

    // The same answers again change nothing.
    const ChildResult again = Discover();
    ASSERT_EQ(again.exitCode, kOk) << again.err;
    EXPECT_TRUE(Contains(again.out, "5 asked, 0 joined, 0 left, 5 unchanged, 0 error"))
        << again.out;
    EXPECT_EQ(ReportLine(again.out, "ORVIK Group", "korvex-orvik")
                  .rfind("unchanged  korvex-orvik (oid 3): member; ", 0),
              0u)
        << again.out;
    EXPECT_EQ(Members().size(), 3u);
}

TEST_F(DiscoverTest, ASecondRunFollowsAgentsThatChangedTheirAnswer) {
    ASSERT_NO_FATAL_FAILURE(Serve({{"flip-a", kTessaYes}, {"flip-b", kTessaNo}}));
    AddServer("a", "SERVER.GENERIC", kChanging, "flip-a");
    AddServer("b", "SERVER.GENERIC", kChanging, "flip-b");
    ASSERT_EQ(Discover().exitCode, kOk);
    EXPECT_EQ(Members(), std::vector<std::string>{"MIRAVEL Group|a"});

    ASSERT_NO_FATAL_FAILURE(Serve({{"flip-a", kTessaNo}, {"flip-b", kTessaYes}}));
    const ChildResult r = Discover({"--json"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(Members(), std::vector<std::string>{"MIRAVEL Group|b"});
    EXPECT_TRUE(Contains(r.out, R"({"oid":1,"name":"a","answer":"no","code":1,)")) << r.out;
    EXPECT_TRUE(Contains(r.out, R"("change":"left","member":false})")) << r.out;
    EXPECT_TRUE(Contains(r.out, R"({"oid":2,"name":"b","answer":"yes","code":0,)")) << r.out;
    EXPECT_TRUE(Contains(r.out, R"("change":"joined","member":true})")) << r.out;
}

// An error is no answer: the server keeps the membership it had, and the run says why.
TEST_F(DiscoverTest, ASilentServerKeepsItsMembershipAndIsReportedWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(Serve({{"member", kTessaYes}, {"outsider", kTessaNo}}));
    AddServer("member", "SERVER.GENERIC", kChanging, "member");
    AddServer("outsider", "SERVER.GENERIC", kChanging, "outsider");
    AddServer("steady", "SERVER.GENERIC", kSim, "tessa-yes");
    ASSERT_EQ(Discover().exitCode, kOk);
    const std::vector<std::string> before = Members();
    EXPECT_EQ(before, (std::vector<std::string>{"MIRAVEL Group|member", "MIRAVEL Group|steady"}));

    changing_.Stop();
    const ChildResult r = Discover();
    EXPECT_EQ(r.exitCode, kSomeError) << r.err;
    EXPECT_EQ(Members(), before);
    const std::string member = ReportLine(r.out, "MIRAVEL Group", "member");
    EXPECT_EQ(
        member.rfind("error      member (oid 1): private type value: no answer after 1 send", 0),
        0u)
        << r.out;
    EXPECT_TRUE(Contains(member, "; stays a member")) << member;
    EXPECT_TRUE(Contains(ReportLine(r.out, "MIRAVEL Group", "outsider"), "; stays outside"))
        << r.out;
    EXPECT_EQ(ReportLine(r.out, "MIRAVEL Group", "steady").rfind("unchanged  steady", 0), 0u);
    EXPECT_TRUE(Contains(r.err, "3 questions: 1 yes, 0 no, 2 error in ")) << r.err;
}

TEST_F(DiscoverTest, DryRunAndNarrowingWriteOnlyWhatTheyShould) {
    AddServer("tessa-generic", "SERVER.GENERIC", kSim, "tessa-yes");
    AddServer("korvex-orvik", "SERVER.KORVEX", kSim, "orvik-one");

    const ChildResult dry = Discover({"--dry-run"});
    ASSERT_EQ(dry.exitCode, kOk) << dry.err;
    EXPECT_TRUE(Contains(dry.out, "Dry run: nothing is written.")) << dry.out;
    EXPECT_EQ(ReportLine(dry.out, "ORVIK Group", "korvex-orvik").rfind("joined", 0), 0u);
    EXPECT_TRUE(Members().empty());

    const ChildResult orvik = Discover({"--group", "ORVIK Group"});
    ASSERT_EQ(orvik.exitCode, kOk) << orvik.err;
    EXPECT_FALSE(Contains(orvik.out, "MIRAVEL")) << orvik.out;
    EXPECT_EQ(Members(), std::vector<std::string>{"ORVIK Group|korvex-orvik"});

    const ChildResult one = Discover({"--server", "tessa-generic"});
    ASSERT_EQ(one.exitCode, kOk) << one.err;
    EXPECT_FALSE(Contains(one.out, "korvex-orvik")) << one.out;
    EXPECT_EQ(Members(), (std::vector<std::string>{"MIRAVEL Group|tessa-generic",
                                                   "ORVIK Group|korvex-orvik"}));

    for (const auto& [option, value, message] :
         {std::tuple<const char*, const char*, const char*>{
              "--group", "NO SUCH", "no application group is tagged 'NO SUCH'"},
          {"--server", "nobody", "no server is named 'nobody'"}}) {
        const ChildResult r = Discover({option, value});
        EXPECT_EQ(r.exitCode, kFailed) << r.err;
        EXPECT_TRUE(Contains(r.err, message)) << r.err;
    }
}

// Membership follows the groups: listed with them, removed with a deinstall, and rows of a
// group removed behind zentctl's back are dropped by the next discovery.
TEST_F(DiscoverTest, MembershipIsListedAndGoesWithItsGroup) {
    AddServer("tessa-generic", "SERVER.GENERIC", kSim, "tessa-yes");
    AddServer("korvex-orvik", "SERVER.KORVEX", kSim, "orvik-one");
    ASSERT_EQ(Discover().exitCode, kOk);

    const ChildResult list = Run({"list"});
    EXPECT_TRUE(Contains(list.out,
                         "Members (zentctl discover)\nGROUP  OID  SERVER\n"
                         "1      1    tessa-generic\n2      2    korvex-orvik\n"))
        << list.out;
    const ChildResult json = Run({"list", "--json"});
    EXPECT_TRUE(Contains(json.out, R"("members":[{"oid":1,"server":"tessa-generic"}])"))
        << json.out;

    const ChildResult removed = Run({"deinstall", "ORVIK Group"});
    ASSERT_EQ(removed.exitCode, kOk) << removed.err;
    EXPECT_TRUE(Contains(removed.out, "members          1 before, 1 removed")) << removed.out;
    EXPECT_EQ(Members(), std::vector<std::string>{"MIRAVEL Group|tessa-generic"});

    // A console that drops a group row itself leaves its object rows behind.
    Query("DELETE FROM application_group WHERE applGroupTag = 'MIRAVEL Group'");
    const ChildResult r = Discover();
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(Contains(r.out, "Dropped 1 group-object row of group 1, which no longer exists"))
        << r.out;
    EXPECT_TRUE(Members().empty());
}

// Servers: what does not fit the server record is refused before anything is stored.
TEST_F(DiscoverTest, ServersRefuseWhatDoesNotFitTheRecord) {
    const std::string name50(50, 'n');
    const std::string community256(256, 'c');
    const std::string set50(50, 's');
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"name",
         {name50, "--type", "SERVER"},
         kUsage,
         "the name is too long for the server "
         "record: at most 49 characters"},
        {"address",
         {"s", "--type", "SERVER", "--address", "1.2.3.4.5"},
         kUsage,
         "--address takes a dotted IPv4 address"},
        {"long address",
         {"s", "--type", "SERVER", "--address", "0001.0002.0003.004"},
         kUsage,
         "--address is too long for the server record: at most 15 characters"},
        {"community",
         {"s", "--type", "SERVER", "-c", community256},
         kUsage,
         "--community is too long for the server record: at most 255 characters"},
        {"set community",
         {"s", "--type", "SERVER", "--set-community", set50},
         kUsage,
         "--set-community is too long for the server record: at most 49 characters"},
        {"kind",
         {"s", "--type", "SERVER.NOPE"},
         kUsage,
         "the object-subtype table has no subtype 'NOPE' of type SERVER"},
        {"no kind", {"s"}, kUsage, "servers add needs --type"},
        {"oid",
         {"s", "--type", "SERVER", "--oid", "2147483648"},
         kUsage,
         "--oid takes a whole number from 1 to 2147483647"},
        {"taken name",
         {"kept", "--type", "SERVER"},
         kFailed,
         "a server named 'kept' is already in the inventory"},
        {"taken oid",
         {"other", "--type", "SERVER", "--oid", "7"},
         kFailed,
         "object id 7 is already the server 'kept'"},
    };
    ASSERT_EQ(Run({"servers", "add", "kept", "--type", "SERVER", "--oid", "7"}).exitCode, kOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"servers", "add"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(Query("SELECT oId, name FROM zent_server"), std::vector<std::string>{"7|kept"});
    // The next id follows the highest; a removed server takes its memberships along.
    ASSERT_EQ(Run({"servers", "add", "next", "--type", "SERVER"}).exitCode, kOk);
    Query("INSERT INTO application_object VALUES (1, 8)");
    const ChildResult removed = Run({"servers", "remove", "next"});
    EXPECT_EQ(removed.out, "Server 'next' removed, with 1 group membership\n");
    EXPECT_TRUE(Members().empty());
    EXPECT_EQ(Run({"servers", "remove", "next"}).exitCode, kFailed);
}

// As a person sees it: the progress redrawn on a terminal while the questions run and
// cleared at the end; Ctrl-C while a silent server is being waited for writes nothing.
TEST_F(DiscoverTest, ProgressOnATerminalAndAnInterruptedRunWritesNothing) {
    AddServer("answering", "SERVER.GENERIC", kSim, "tessa-yes");
    AddServer("silent", "SERVER.GENERIC", kSilent, "public");
    const zentctl_test::TerminalRun onTerminal = zentctl_test::RunOnTerminal(
        {zent_test::BuiltProgram("zentctl"), "discover", "-t", "1", "-r", "0"},
        std::chrono::seconds(20));
    const std::string& seen = onTerminal.seen;
    EXPECT_EQ(onTerminal.exitCode, kSomeError) << seen;
    EXPECT_TRUE(Contains(seen, "\r1/2  yes 1  no 0  error 0  elapsed ")) << seen;
    EXPECT_TRUE(Contains(seen, "\r\x1b[K")) << seen;
    EXPECT_EQ(Members(), std::vector<std::string>{"MIRAVEL Group|answering"});

    // Again with the answering server's row gone and a long time-out, stopped midway.
    Query("DELETE FROM application_object");
    zent_test::ChildLaunch launch;
    launch.argv = {zent_test::BuiltProgram("zentctl"), "discover", "-t", "60", "-r", "0"};
    launch.outPath = prefix_.Path("interrupted.out");
    launch.errPath = prefix_.Path("interrupted.err");
    std::string error;
    const pid_t run = zent_test::StartChild(launch, &error);
    ASSERT_GT(run, 0) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(run, SIGINT), 0);
    EXPECT_EQ(zent_test::WaitChild(run), 130);
    EXPECT_TRUE(Contains(prefix_.ReadFile(launch.errPath),
                         "interrupted: 1 of 2 questions answered; nothing was written"))
        << prefix_.ReadFile(launch.errPath);
    EXPECT_TRUE(Members().empty());
}

}  // namespace
