// zentctl record against real agents: Net-SNMP snmpd with TESSA and ORVIK data, a scripted
// agent for every value type and for agents that misbehave, and snmpsimd replaying what
// was recorded. The probes must answer a replay as they answer the live agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/common/probe_request.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_oid.h"
#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/udp_responder.h"
#include "tests/tools/zentctl/zentctl_fixture.h"
#include "tools/zentctl/agent_recorder.h"
#include "tools/zentctl/snmprec_writer.h"

namespace {

using zentctl_test::Contains;
using zentctl_test::ExpectRefused;
using zentctl_test::kOk;
using zentctl_test::kUsage;

// Each role has a loopback address of its own, so a live agent, its replay and the scripted agent
// can be up at the same time and a test picks one simply by the host it names.
constexpr const char* kSnmpdAddress = "127.0.0.60";           // snmpd, TESSA and ORVIK data
constexpr const char* kReplayAddress = "127.0.0.61";          // snmpsimd, a recording of .60
constexpr const char* kScriptedAddress = "127.0.0.62";        // scripted agent
constexpr const char* kScriptedReplayAddress = "127.0.0.63";  // snmpsimd, a recording of .62
constexpr const char* kSilentAddress = "127.0.0.64";          // nothing listens

// Kept without a trailing dot. Users append one before matching prefixes, because the bare text
// would also match a neighbour such as 1.20 under the same parent.
constexpr const char* kPrivate = "1.3.6.1.4.1.59081.2.18.22.1.2";

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kNetSnmp,
      kSnmpdAddress,
      {"override 1.3.6.1.4.1.59081.2.18.22.1.2.1.0 octet_str \"4\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.2.0 counter 4000000000",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.3.0 object_id 1.3.6.1.4.1.59081.9",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.4.0 timeticks 123456",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1.1 octet_str \"mgr-1\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1.2 octet_str \"mgr-2\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1.3 octet_str \"mgr-3\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.1 octet_str \"Korvex ORVIK\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.2 octet_str \"Other product\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.3 octet_str \"Korvex ORVIK\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.1 integer 1",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.2 integer 2",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.3 integer -3"}}}));

// Exit statuses of record. This one means the walk ended early but what it had recorded was still
// printed; kUnreachable below means that no recording could begin, because the host is unknown or
// no answer came.
constexpr int kIncomplete = 1;
constexpr int kUnreachable = 11;

// The newline is stripped and empty text gives no lines, so the size of the result is the number
// of variables recorded. That holds even for values with a line break, since those are written in
// hex.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Components of a dotted OID, compared as the agent orders them.
std::vector<std::uint32_t> NameOf(const std::string& line) {
    // Cuts at the first bar, so bars inside a value do no harm, and a line without one is taken
    // whole. Comparing numbers matters: as text 2.10 sorts before 2.9, as arcs it sorts after it.
    return zent_test::BerOid(line.substr(0, line.find('|')));
}

class RecordTest : public ::testing::Test {
  protected:
    void SetUp() override { ZENT_REQUIRE_AGENTS(); }

    // Runs the built zentctl as a child process, with ZENT_PREFIX set to this test's own temporary
    // prefix so that it doesn't depend on the caller's setting. The arguments are taken by value
    // because the subcommand is inserted in front of them.
    zent_test::ChildResult Record(std::vector<std::string> args) {
        args.insert(args.begin(), "record");
        return zent_test::RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root(),
                                   {{"ZENT_PREFIX", prefix_.Root()}});
    }

    // Serves `recording` with snmpsimd on `address` under the community `community`.
    void Replay(zent_test::SnmpsimAgent& agent, const std::string& address,
                const std::string& community, const std::string& recording) {
        // snmpsimd picks the data file by community: the base name of the file is the community
        // that selects it. A request with the community "replay" is therefore answered from
        // replay.snmprec.
        const std::string file = prefix_.Path(community + ".snmprec");
        prefix_.WriteFile(file, recording);
        std::string error;
        // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(agent.Start(address, {file}, &error)) << error;
    }

    // GoogleTest builds a new fixture object for each test, so recordings written by one test are
    // not seen by the next.
    zent_test::TempPrefix prefix_;
};

// The walk through the kit's library, in order, with the agent's values.
TEST_F(RecordTest, RecordsTheDefaultSubtreesOfALiveAgentInOrder) {
    // No --subtree is given, so this walks the default subtrees.
    const zent_test::ChildResult r = Record({kSnmpdAddress});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    for (std::size_t n = 1; n < lines.size(); ++n) {
        SCOPED_TRACE(lines[n]);
        // Strictly less, so a variable recorded twice fails here as well as one out of order.
        EXPECT_LT(NameOf(lines[n - 1]), NameOf(lines[n]));
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The dot after each prefix keeps a neighbouring subtree from passing as one of the two
        // defaults.
        EXPECT_TRUE(line.rfind("1.3.6.1.2.1.1.", 0) == 0 ||
                    line.rfind(std::string(kPrivate) + ".", 0) == 0);
        EXPECT_NE(line[0], '.');
    }
    // The field between the bars is the value's BER tag in decimal: 0x02 INTEGER gives 2, 0x04
    // OCTET STRING 4, 0x41 Counter 65 and 0x43 TimeTicks 67.
    for (const char* expected : {
             "1.3.6.1.2.1.1.1.0|4|zent test agent",
             "1.3.6.1.2.1.1.5.0|4|zent-snmpd",
             "1.3.6.1.2.1.1.7.0|2|72",
             "1.3.6.1.4.1.59081.2.18.22.1.2.1.0|4|4",
             "1.3.6.1.4.1.59081.2.18.22.1.2.2.0|65|4000000000",
             "1.3.6.1.4.1.59081.2.18.22.1.2.3.0|6|1.3.6.1.4.1.59081.9",
             "1.3.6.1.4.1.59081.2.18.22.1.2.4.0|67|123456",
             "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.1|4|Korvex ORVIK",
             "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.3|2|-3",
         }) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // sysUpTime is a TimeTicks value of the live agent.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // Just the name and type are compared, since the uptime differs from run to run.
        return line.rfind("1.3.6.1.2.1.1.3.0|67|", 0) == 0;
    }));
    // The summary goes to standard error and the recording to standard output, which lets the
    // tests hand r.out to the simulator unchanged. The count must agree with the lines printed.
    EXPECT_TRUE(Contains(r.err, "recorded " + std::to_string(lines.size()) + " variables"))
        << r.err;
}

// The round trip the recordings exist for: snmpd recorded, the recording served by
// snmpsimd, and both probes give the same answers and reasons against either.
TEST_F(RecordTest, ProbesAnswerTheReplayAsTheLiveAgent) {
    // This one recording is the reference for the whole test. A second walk of the live agent
    // would not do, because its sysUpTime would have moved on.
    const zent_test::ChildResult live = Record({kSnmpdAddress});
    ASSERT_EQ(live.exitCode, kOk) << live.err;
    zent_test::SnmpsimAgent replay;
    ASSERT_NO_FATAL_FAILURE(Replay(replay, kReplayAddress, "replay", live.out));

    // snmpsimd serves every recorded line back as it was recorded.
    const zent_test::ChildResult again = Record({kReplayAddress, "--community", "replay"});
    ASSERT_EQ(again.exitCode, kOk) << again.err;
    // Compares the full text, including sysUpTime, which the simulator serves as the fixed value
    // in the file.
    EXPECT_EQ(again.out, live.out);

    const ProbeSettings quick{2, 1};
    ProbeRequest liveRequest;
    liveRequest.serverName = kSnmpdAddress;
    liveRequest.getCommunity = "public";
    liveRequest.setCommunity = "private";
    // A copy in which just the address and the read community change, so a different answer can
    // come only from the agent behind them.
    ProbeRequest replayRequest = liveRequest;
    replayRequest.serverName = kReplayAddress;
    replayRequest.getCommunity = "replay";

    const ProbeOutcome tessaLive = TessaProbe(liveRequest, quick);
    const ProbeOutcome tessaReplay = TessaProbe(replayRequest, quick);
    // The live answer is pinned first. Without this, two probes that both failed in the same way
    // would count as a match.
    EXPECT_EQ(tessaLive.answer, ZENT_YES) << tessaLive.reason;
    EXPECT_EQ(tessaReplay.answer, tessaLive.answer);
    EXPECT_EQ(tessaReplay.reason, tessaLive.reason);

    const ProbeOutcome orvikLive = OrvikProbe(liveRequest, quick, nullptr);
    const ProbeOutcome orvikReplay = OrvikProbe(replayRequest, quick, nullptr);
    EXPECT_EQ(orvikLive.answer, ZENT_YES) << orvikLive.reason;
    // Two of the three table rows carry the ORVIK product text, so the reason has to show that the
    // other row was not counted.
    EXPECT_TRUE(Contains(orvikLive.reason, "2 rows")) << orvikLive.reason;
    EXPECT_EQ(orvikReplay.answer, orvikLive.answer);
    EXPECT_EQ(orvikReplay.reason, orvikLive.reason);
}

// The counts follow from the data given to snmpd: the whole table is 9 variables, while sysName
// plus one table column is 1 + 3 = 4. In the overlapping case the inner subtree holds 3 of the 9,
// so walking both would print 12.
TEST_F(RecordTest, RecordsOnlyTheNamedSubtrees) {
    struct Case {
        const char* what;
        std::vector<std::string> subtrees;
        std::vector<std::string> prefixes;  // every line starts with one of these
        // An exact count is needed beside the prefixes, because an empty recording would pass the
        // prefix check. For a subtree the agent lacks, 0 lines with a good exit status is the
        // right result.
        std::size_t lines;
    } cases[] = {
        {"the ORVIK table",
         {"1.3.6.1.4.1.59081.2.18.22.1.2.10"},
         {"1.3.6.1.4.1.59081.2.18.22.1.2.10.1."},
         9},
        {"a leading dot, and two subtrees",
         {".1.3.6.1.2.1.1.5", "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2"},
         {"1.3.6.1.2.1.1.5.0|", "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2."},
         4},
        {"subtrees given out of order, recorded in OID order",
         {"1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2", "1.3.6.1.2.1.1.5"},
         {"1.3.6.1.2.1.1.5.0|", "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2."},
         4},
        {"overlapping subtrees, each variable once",
         {"1.3.6.1.4.1.59081.2.18.22.1.2.10", "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1"},
         {"1.3.6.1.4.1.59081.2.18.22.1.2.10.1."},
         9},
        {"a subtree the agent does not have", {"1.3.6.1.4.1.59081.7"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host comes first, then one --subtree option for each subtree, in the order of the
        // case, so that sorting is left to the program.
        std::vector<std::string> args = {kSnmpdAddress};
        for (const std::string& subtree : c.subtrees) {
            args.push_back("--subtree");
            args.push_back(subtree);
        }
        const zent_test::ChildResult r = Record(args);
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_EQ(lines.size(), c.lines) << r.out;
        for (std::size_t n = 1; n < lines.size(); ++n) {
            EXPECT_LT(NameOf(lines[n - 1]), NameOf(lines[n])) << r.out;
        }
        for (const std::string& line : lines) {
            // With no prefixes any_of is false, so a line printed for the subtree the agent does
            // not have would fail here too.
            EXPECT_TRUE(std::any_of(c.prefixes.begin(), c.prefixes.end(),
                                    [&](const std::string& p) { return line.rfind(p, 0) == 0; }))
                << line;
        }
    }
}

TEST_F(RecordTest, StopsAtTheLimitAndSaysSo) {
    // Five is well below the 13 values configured for the agent, so the limit ends the walk before
    // the data does.
    const zent_test::ChildResult r = Record({kSnmpdAddress, "--max", "5"});
    EXPECT_EQ(r.exitCode, kIncomplete);
    EXPECT_EQ(Lines(r.out).size(), 5u);
    EXPECT_TRUE(Contains(r.err, "stopped at 5 variables (--max)")) << r.err;
    EXPECT_TRUE(Contains(r.err, "(incomplete)")) << r.err;
}

TEST_F(RecordTest, RefusesBadRequestsAndSaysWhenNoAgentAnswers) {
    // The OID cases follow what BER can carry. Arcs are numbered from 1, so in 1.3.6.1.4294967296
    // the fifth is the one too large, being 2^32. The first two arcs are packed as 40 times the
    // first plus the second: 1.40 would give 80, which is also the code of 2.0, hence the limit of
    // 39.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Requests refused before anything is sent give kUsage; an unknown host or a silent agent
        // gives kUnreachable. An agent that ignores a community looks the same as one that is
        // absent, so the message names the community that was tried.
        int exitCode;
        // A distinctive part of the message rather than all of it. In the silent case "2 sends" is
        // the first send plus the one retry asked for.
        const char* message;
    } cases[] = {
        {"no host", {}, kUsage, "record needs one host"},
        {"two hosts", {kSnmpdAddress, kReplayAddress}, kUsage, "record needs one host"},
        {"an invalid subtree", {kSnmpdAddress, "--subtree", "1.3..6"}, kUsage, "dotted OID"},
        {"an arc beyond 32 bits",
         {kSnmpdAddress, "--subtree", "1.3.6.1.4294967296"},
         kUsage,
         "arc 5 of --subtree is 4294967296; an arc is at most 4294967295"},
        {"a first arc beyond 2",
         {kSnmpdAddress, "--subtree", "3.6.1"},
         kUsage,
         "the first arc of --subtree is 0, 1 or 2, not 3"},
        {"a second arc beyond 39 under arc 1",
         {kSnmpdAddress, "--subtree", "1.40.1"},
         kUsage,
         "under a first arc of 0 or 1 the second arc of --subtree is 0 to 39, not 40"},
        {"a leading zero, read as octal elsewhere",
         {kSnmpdAddress, "--subtree", "1.3.6.1.010"},
         kUsage,
         "arc 5 of --subtree is written with a leading zero"},
        {"more arcs than SNMP carries",
         {kSnmpdAddress, "--subtree",
          "1.3" +
              [] {
                  // Builds 2005 further arcs behind "1.3", which makes the 2007 that the message
                  // must report.
                  std::string arcs;
                  for (int n = 0; n < 2005; ++n) {
                      arcs += ".1";
                  }
                  return arcs;
              }()},
         kUsage,
         "--subtree has 2007 arcs; SNMP carries at most 128"},
        {"a community longer than SNMP's",
         {kSnmpdAddress, "--community", std::string(100000, 'c')},
         kUsage,
         "--community is 100000 bytes long; at most 255"},
        {"a zero time-out", {kSnmpdAddress, "--timeout", "0"}, kUsage, "--timeout needs"},
        {"retries not a number", {kSnmpdAddress, "--retries", "x"}, kUsage, "--retries needs"},
        {"a zero limit", {kSnmpdAddress, "--max", "0"}, kUsage, "--max needs"},
        {"an address out of range", {"999.1.2.3"}, kUsage, "not an IPv4 address"},
        {"an unknown option", {kSnmpdAddress, "--json"}, kUsage, "unknown option"},
        {"an unknown host", {"no-such-host.invalid"}, kUnreachable, "unknown host"},
        {"no agent",
         {kSilentAddress, "--timeout", "1", "--retries", "1"},
         kUnreachable,
         "no answer from 127.0.0.64 to GETNEXT 1.3.6.1.2.1.1 after 2 sends of 1 s"},
        {"a community the agent ignores",
         {kSnmpdAddress, "--community", "wrong", "--timeout", "1", "--retries", "0"},
         kUnreachable,
         "(community \"wrong\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Record(c.args), c.exitCode, c.message);
    }
}

// A scripted agent: answers GETNEXT from a sorted table, with noSuchName past its end.
class ScriptedAgentTest : public RecordTest {
  protected:
    using Table = std::vector<zent_test::BerVarBind>;

    // Call it through ASSERT_NO_FATAL_FAILURE, as a responder that can't start fails only this
    // function.
    void Serve(Table table) {
        std::sort(table.begin(), table.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        // Stored before the responder starts, because the handler reads table_ and may be called
        // as soon as Start has bound the address.
        table_ = std::move(table);
        std::string why;
        bool denied = false;
        ASSERT_TRUE(responder_.Start(
            kScriptedAddress, "",
            [this](const zent_test::BerPacket& request, int) { return Answer(request); }, &why,
            &denied))
            << why;
    }

    std::vector<zent_test::ResponderAction> Answer(const zent_test::BerPacket& request) {
        zent_test::BerPacket answer = zent_test::ResponderAnswer(request);
        // Anything but a GETNEXT (0xA1) for a single variable gets no reply at all, so a recorder
        // that asked in another way would run into its time-out.
        if (request.vars.size() != 1 || request.pduType != 0xA1) {
            return {};
        }
        // Finds the first entry strictly after the requested name, which is what GETNEXT means:
        // asked for 1.0 it gives 2.0, and asked for a subtree root it gives the first variable
        // inside. The search relies on the sorting done in Serve.
        const auto next =
            std::upper_bound(table_.begin(), table_.end(), request.vars[0].name,
                             [](const std::vector<std::uint32_t>& name,
                                const zent_test::BerVarBind& entry) { return name < entry.name; });
        if (next == table_.end()) {
            // An SNMPv1 error response repeats the variables of the request, so the request itself
            // is turned into a GetResponse (0xA2).
            answer = request;
            answer.pduType = 0xA2;
            answer.errorStatus = 2;  // noSuchName: the end of the agent's view
            answer.errorIndex = 1;
        } else {
            // The entry goes out under its own name, which the recorder then sends back as the
            // start of its next GETNEXT.
            answer.vars = {*next};
        }
        return {zent_test::ResponderSend(answer)};
    }

    // Declared before responder_ so that it is destroyed after it. In the other order the table
    // would be gone while the responder whose handler reads it still existed.
    Table table_;
    zent_test::UdpResponder responder_;
};

zent_test::BerVarBind Raw(const std::string& oid, std::uint8_t tag,
                          std::vector<std::uint8_t> content) {
    // The content bytes are sent as given, without encoding or checking. This serves tags such as
    // 0x40 and 0x44, and also 0x46, which SNMPv1 does not have.
    zent_test::BerVarBind bind;
    bind.name = zent_test::BerOid(oid);
    bind.tag = tag;
    bind.content = std::move(content);
    return bind;
}

// Every value type as the agent sends it, the line it must become, and snmpsimd serving
// that line back unchanged.
TEST_F(ScriptedAgentTest, EveryValueTypeRecordsInAFormTheSimulatorServesBack) {
    using zent_test::BerOid;
    const std::string p = std::string(kPrivate) + ".";
    // Octets stay readable text where they can and turn to hex, marked by an x after the type, for
    // a NUL, a line break, a byte beyond ASCII or a trailing space. A bar inside a value needs no
    // hex, as only the first two bars of a line separate fields. Opaque is written in hex.
    struct Case {
        zent_test::BerVarBind bind;
        // The expected text is worked out from the encoded bytes. For the raw OID, 0x2b is 43,
        // that is 1 * 40 + 3, and 83 cd 49 holds 7 bits in each byte: 3 * 16384 + 77 * 128 + 73 =
        // 59081.
        std::string line;
    } cases[] = {
        {zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "Scripted agent"),
         "1.3.6.1.2.1.1.1.0|4|Scripted agent"},
        {zent_test::BerUnsigned(BerOid("1.3.6.1.2.1.1.3.0"), 0x43, 3000000000u),
         "1.3.6.1.2.1.1.3.0|67|3000000000"},
        {zent_test::BerOctets(BerOid(p + "1.0"), "4"), p + "1.0|4|4"},
        {zent_test::BerInteger(BerOid(p + "2.0"), -5), p + "2.0|2|-5"},
        {zent_test::BerOctets(BerOid(p + "3.0"), std::string("\x00\x01\xff", 3)),
         p + "3.0|4x|0001ff"},
        {zent_test::BerOctets(BerOid(p + "4.0"), ""), p + "4.0|4|"},
        {zent_test::BerOctets(BerOid(p + "5.0"), "trailing "), p + "5.0|4x|747261696c696e6720"},
        {zent_test::BerOctets(BerOid(p + "6.0"), "a|b"), p + "6.0|4|a|b"},
        {zent_test::BerOctets(BerOid(p + "7.0"), "line\nbreak"), p + "7.0|4x|6c696e650a627265616b"},
        {zent_test::BerOctets(BerOid(p + "8.0"), "caf\xe9"), p + "8.0|4x|636166e9"},
        {Raw(p + "9.0", 0x40, {10, 1, 2, 3}), p + "9.0|64|10.1.2.3"},
        {Raw(p + "10.0", 0x44, {0x9f, 0x78, 0x04, 0x42}), p + "10.0|68x|9f780442"},
        {zent_test::BerUnsigned(BerOid(p + "11.0"), 0x41, 4294967295u), p + "11.0|65|4294967295"},
        {zent_test::BerUnsigned(BerOid(p + "12.0"), 0x42, 0), p + "12.0|66|0"},
        {zent_test::BerNull(BerOid(p + "13.0")), p + "13.0|5|"},
        {Raw(p + "14.0", 0x06, {0x2b, 0x06, 0x01, 0x04, 0x01, 0x83, 0xcd, 0x49}),
         p + "14.0|6|1.3.6.1.4.1.59081"},
        {zent_test::BerInteger(BerOid(p + "15.0"), 2147483647), p + "15.0|2|2147483647"},
    };
    Table table;
    std::string expected;
    for (const Case& c : cases) {
        table.push_back(c.bind);
    }
    ASSERT_NO_FATAL_FAILURE(Serve(table));
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        lines.push_back(c.line);
    }
    // Sorts by arcs as the agent does, so the cases may stand in any order. A plain text sort
    // would put 10.0 before 2.0.
    std::sort(lines.begin(), lines.end(),
              [](const std::string& a, const std::string& b) { return NameOf(a) < NameOf(b); });
    for (const std::string& line : lines) {
        expected += line + "\n";
    }

    // The table has entries in both default subtrees. The walk must therefore leave the first when
    // GETNEXT returns a name outside it, and treat noSuchName after the last entry as a normal
    // end, not as an error.
    const zent_test::ChildResult r = Record({kScriptedAddress, "--timeout", "1"});
    ASSERT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.out, expected);

    zent_test::SnmpsimAgent replay;
    ASSERT_NO_FATAL_FAILURE(Replay(replay, kScriptedReplayAddress, "scripted", r.out));
    // Recording the simulator closes the loop: each line has to be read by snmpsimd, sent as the
    // same type and written again as the same text.
    const zent_test::ChildResult again =
        Record({kScriptedReplayAddress, "--community", "scripted", "--timeout", "2"});
    ASSERT_EQ(again.exitCode, kOk) << again.err;
    EXPECT_EQ(again.out, expected);
}

// Agents that never end, fail, or send what SNMPv1 cannot carry: the walk stops with a
// message, keeps what it had, and the status says the recording is incomplete.
TEST_F(ScriptedAgentTest, MisbehavingAgentsEndTheWalkWithAClearMessage) {
    using zent_test::BerOid;
    // Says what the agent does with its second answer; the first is a good one in each case, so
    // that there is something to keep.
    enum class Second { kFromTable, kErrorStatus, kNoVariables };
    struct Case {
        const char* what;
        // Used as a script here: entries are sent by the number of the datagram, whatever name was
        // asked for. That is how the first case can return the same name twice.
        Table table;
        const char* message;
        std::size_t lines;
        Second second = Second::kFromTable;
    } cases[] = {
        {"an answer that does not increase",
         {zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "first"),
          zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "again")},
         "does not come after it (a looping agent)",
         1},
        {"an error status",
         {zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "first"),
          zent_test::BerInteger(BerOid("1.3.6.1.2.1.1.2.0"), 5)},
         "the agent answered genErr (error status 5) to GETNEXT 1.3.6.1.2.1.1.1.0",
         1,
         Second::kErrorStatus},
        {"an answer without variables",
         {zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "first"),
          zent_test::BerInteger(BerOid("1.3.6.1.2.1.1.2.0"), 5)},
         "the agent answered GETNEXT 1.3.6.1.2.1.1.1.0 with no variable",
         1,
         Second::kNoVariables},
        {"a Counter64 value",
         {zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.1.0"), "first"),
          Raw("1.3.6.1.2.1.1.2.0", 0x46, {0x01})},
         "GETNEXT 1.3.6.1.2.1.1.1.0 failed without a usable answer",
         1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        bool denied = false;
        // Copied so that the handler can capture them by value and hold no reference to the loop's
        // case.
        const Table table = c.table;
        const Second second = c.second;
        // A responder of its own, so that its datagrams count from 0 for this agent.
        zent_test::UdpResponder responder;
        ASSERT_TRUE(responder.Start(
            kScriptedAddress, "",
            [table, second](const zent_test::BerPacket& request, int index) {
                zent_test::BerPacket answer = zent_test::ResponderAnswer(request);
                // Requests count from 0, and later ones stay on the last entry. With two entries
                // the answers are 0, 1, 1 and so on, so the agent never signals an end and the
                // recorder must stop by itself.
                const std::size_t n = std::min<std::size_t>(index, table.size() - 1);
                if (second == Second::kErrorStatus && n == 1) {
                    answer.errorStatus = 5;
                    answer.errorIndex = 1;
                } else if (second == Second::kNoVariables && n == 1) {
                    answer.vars.clear();
                } else {
                    answer.vars = {table[n]};
                }
                return std::vector<zent_test::ResponderAction>{zent_test::ResponderSend(answer)};
            },
            &why, &denied))
            << why;
        // One subtree keeps the walk to a single sequence of requests, and no retries means that a
        // resend can't shift the datagram count that selects the answer.
        const zent_test::ChildResult r = Record(
            {kScriptedAddress, "--subtree", "1.3.6.1.2.1.1", "--timeout", "1", "--retries", "0"});
        EXPECT_EQ(r.exitCode, kIncomplete) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_EQ(Lines(r.out).size(), c.lines) << r.out;
        // The good first value must be printed in spite of the failure after it.
        EXPECT_EQ(r.out.rfind("1.3.6.1.2.1.1.1.0|4|first\n", 0), 0u) << r.out;
        // It stopped at once rather than asking on.
        EXPECT_LE(responder.RequestCount(), 3);
    }
}

// The record form of each value, including those with none.
TEST(SnmprecFieldTest, WritesEachTypeOrSaysItHasNoForm) {
    const BYTE text[] = {'o', 'k'};
    const BYTE binary[] = {0x00, 0x7f};
    const BYTE address[] = {192, 0, 2, 1};
    const BYTE shortAddress[] = {192, 0, 2};
    // SnmpOctets takes a pointer to non-const bytes, hence the casts. The arrays and the structs
    // built on them are locals of the test and outlive the cases that point to them.
    SnmpOctets textOctets{const_cast<BYTE*>(text), 2};
    SnmpOctets binaryOctets{const_cast<BYTE*>(binary), 2};
    SnmpOctets addressOctets{const_cast<BYTE*>(address), 4};
    SnmpOctets shortOctets{const_cast<BYTE*>(shortAddress), 3};
    DWORD arcs[] = {1, 3, 6, 4294967295u};
    SnmpOid oid{arcs, 4};
    // Starts from a zeroed value, so a case that sets nothing further has no octets and no OID.
    // Missing octets are written as an empty string, while a missing OID has no form and is
    // refused.
    auto value = [](SHORT type) {
        SnmpValue v{};
        v.type = type;
        return v;
    };
    struct Case {
        const char* what;
        SnmpValue value;
        bool ok;
        const char* field;
    } cases[] = {
        {"integer",
         [&] {
             auto v = value(SNMP_TYPE_INTEGER);
             // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the
             // plain literal would have a wider type.
             v.signedValue = -2147483647 - 1;
             return v;
         }(),
         true, "2|-2147483648"},
        {"text",
         [&] {
             auto v = value(SNMP_TYPE_OCTET_STRING);
             v.octets = &textOctets;
             return v;
         }(),
         true, "4|ok"},
        {"constructed text",
         [&] {
             auto v = value(SNMP_TYPE_OCTET_STRING_CONSTRUCTED);
             v.octets = &textOctets;
             return v;
         }(),
         true, "4|ok"},
        {"no octets at all", value(SNMP_TYPE_OCTET_STRING), true, "4|"},
        {"a control byte",
         [&] {
             auto v = value(SNMP_TYPE_OCTET_STRING);
             v.octets = &binaryOctets;
             return v;
         }(),
         true, "4x|007f"},
        {"null", value(SNMP_TYPE_NULL), true, "5|"},
        {"oid",
         [&] {
             auto v = value(SNMP_TYPE_OBJECT_ID);
             v.oid = &oid;
             return v;
         }(),
         true, "6|1.3.6.4294967295"},
        {"oid missing", value(SNMP_TYPE_OBJECT_ID), false, ""},
        {"address",
         [&] {
             auto v = value(SNMP_TYPE_IPADDRESS);
             v.octets = &addressOctets;
             return v;
         }(),
         true, "64|192.0.2.1"},
        {"constructed address",
         [&] {
             auto v = value(SNMP_TYPE_IPADDRESS_CONSTRUCTED);
             v.octets = &addressOctets;
             return v;
         }(),
         true, "64|192.0.2.1"},
        {"address of 3 bytes",
         [&] {
             auto v = value(SNMP_TYPE_IPADDRESS);
             // An IpAddress is exactly 4 bytes; a shorter one is refused rather than padded.
             v.octets = &shortOctets;
             return v;
         }(),
         false, ""},
        {"counter",
         [&] {
             auto v = value(SNMP_TYPE_COUNTER);
             v.unsignedValue = 4294967295u;
             return v;
         }(),
         true, "65|4294967295"},
        {"gauge",
         [&] {
             auto v = value(SNMP_TYPE_GAUGE);
             v.unsignedValue = 7;
             return v;
         }(),
         true, "66|7"},
        {"ticks above 2^31",
         [&] {
             auto v = value(SNMP_TYPE_TIMETICKS);
             // TimeTicks arrive in the signed member but are unsigned on the wire, so the bits of
             // -1 must be written as 4294967295.
             v.signedValue = -1;
             return v;
         }(),
         true, "67|4294967295"},
        {"opaque",
         [&] {
             auto v = value(SNMP_TYPE_OPAQUE);
             // The same two bytes are plain text as an OCTET STRING but hex as Opaque, even though
             // they are printable.
             v.octets = &textOctets;
             return v;
         }(),
         true, "68x|6f6b"},
        {"constructed opaque",
         [&] {
             auto v = value(SNMP_TYPE_OPAQUE_CONSTRUCTED);
             v.octets = &binaryOctets;
             return v;
         }(),
         true, "68x|007f"},
        {"the noSuchName marker", value(SNMP_TYPE_NO_SUCH_NAME), false, ""},
        {"an unknown type", value(0x46), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand so that the refused cases show that the field is emptied, not left as
        // it was.
        std::string field = "stale";
        EXPECT_EQ(zentctl::SnmprecField(c.value, &field), c.ok);
        EXPECT_EQ(field, c.field);
    }
    EXPECT_EQ(zentctl::SnmprecLine("1.3.6.1.2.1.1.5.0", "4|host"), "1.3.6.1.2.1.1.5.0|4|host");
}

TEST(RecordDefaultsTest, TheDefaultSubtreesCoverWhatBothPlugInsRead) {
    const auto& subtrees = zentctl::DefaultRecordSubtrees();
    auto covered = [&](const std::string& oid) {
        // Counts the subtrees that contain the OID instead of asking whether one does: 0 would
        // mean a value the probes read is not recorded, 2 that it is walked twice.
        return std::count_if(subtrees.begin(), subtrees.end(),
                             [&](const std::string& s) { return oid.rfind(s + ".", 0) == 0; });
    };
    // Each once: no subtree lies inside another, so nothing is walked twice.
    EXPECT_EQ(covered("1.3.6.1.2.1.1.1.0"), 1);                  // TESSA fallback
    EXPECT_EQ(covered("1.3.6.1.4.1.59081.2.18.22.1.2.1.0"), 1);  // TESSA value
    // Built from the constant in the probe's own header, so moving the table there without moving
    // the default subtrees fails this test.
    EXPECT_EQ(covered(std::string(kOrvikTable) + ".1.2.1"), 1);  // ORVIK table
}

}  // namespace

// The walk order that keeps a streamed recording in OID order: sorted by arcs, each subtree
// once, inner subtrees left to the outer walk.
TEST(RecordWalkOrderTest, SortsByArcsAndDropsWhatAnotherWalkCovers) {
    struct Case {
        const char* what;
        // For 1.3.6.1.3, 1.3.6.1.2.5 and 1.3.6.1.2, sorting puts 1.3.6.1.2 first and 1.3.6.1.2.5
        // right behind it, where it is dropped as inner; 1.3.6.1.3 stays. Being inner is decided
        // by whole arcs, so 1.3.6.1.20 is not inside 1.3.6.1.2.
        std::vector<std::string> given;
        std::vector<std::string> walked;
    } cases[] = {
        {"already in order", {"1.3.6.1.2", "1.3.6.1.4"}, {"1.3.6.1.2", "1.3.6.1.4"}},
        {"reversed", {"1.3.6.1.4", "1.3.6.1.2"}, {"1.3.6.1.2", "1.3.6.1.4"}},
        {"by number, not by text", {"1.3.6.1.10", "1.3.6.1.9"}, {"1.3.6.1.9", "1.3.6.1.10"}},
        {"the same twice", {"1.3.6.1", "1.3.6.1"}, {"1.3.6.1"}},
        {"an inner one first", {"1.3.6.1.2.1.1", "1.3.6.1.2"}, {"1.3.6.1.2"}},
        {"a sibling after an inner one",
         {"1.3.6.1.3", "1.3.6.1.2.5", "1.3.6.1.2"},
         {"1.3.6.1.2", "1.3.6.1.3"}},
        {"a prefix by text only", {"1.3.6.1.2", "1.3.6.1.20"}, {"1.3.6.1.2", "1.3.6.1.20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing the whole vectors checks the order and that nothing is missing or left over.
        EXPECT_EQ(zentctl::RecordWalkOrder(c.given), c.walked);
    }
}
