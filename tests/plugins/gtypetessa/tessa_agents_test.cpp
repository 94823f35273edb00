// The TESSA plug-in loaded by path, as the console loads it, against real agents on
// loopback: snmpsimd serving one data file per case (the community names the case),
// Net-SNMP snmpd with and without the private type value, and a scripted responder for
// what real agents will not do on demand (count requests, answer genErr).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/process.h"
#include "plugins/gtypetessa/snmp_single_get.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tests/plugins/gtypetessa/plugin_loader.h"
#include "tests/support/agent_environment.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/udp_responder.h"
#include "tests/support/udp_responder_scripts.h"

namespace tessa_test {
namespace {

constexpr const char* kSimAddress = "127.0.0.10";        // snmpsimd, tessa-*.snmprec
constexpr const char* kSnmpdYesAddress = "127.0.0.11";   // snmpd with the value "4"
constexpr const char* kSnmpdAddress = "127.0.0.12";      // snmpd without the private MIB
constexpr const char* kResponderAddress = "127.0.0.13";  // scripted responder
constexpr const char* kSilentAddress = "127.0.0.14";     // nothing listens here
// An agent that says yes on this machine's usual address: a probe of a name that does
// not resolve must never reach it.
constexpr const char* kLocalAddress = "127.0.0.1";

const char* const kPrivateOid = "1.3.6.1.4.1.59081.2.18.22.1.2.1.0";
const char* const kDescrOid = "1.3.6.1.2.1.1.1.0";

std::vector<std::string> SimFiles() {
    std::vector<std::string> files;
    for (const char* name : {"tessa-yes", "tessa-forty", "tessa-space", "tessa-nomib-stratobox",
                             "tessa-nomib-other", "tessa-nomib-lowercase", "tessa-empty-stratobox",
                             "tessa-empty-other", "tessa-nomib-emptydescr", "tessa-nothing"}) {
        files.push_back(ZENT_SNMP_FIXTURE(std::string(name) + ".snmprec"));
    }
    return files;
}

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim, kSimAddress, SimFiles()},
     {zent_test::AgentPeer::kNetSnmp,
      kSnmpdYesAddress,
      {std::string("override ") + kPrivateOid + " octet_str \"4\""}},
     {zent_test::AgentPeer::kNetSnmp, kSnmpdAddress, {}},
     {zent_test::AgentPeer::kSnmpsim, kLocalAddress, {ZENT_SNMP_FIXTURE("tessa-yes.snmprec")}}}));

const char* AnswerName(std::int32_t answer) {
    switch (answer) {
        case ZENT_YES:
            return "yes";
        case ZENT_NO:
            return "no";
        case ZENT_ERROR:
            return "error";
        default:
            return "out of range";
    }
}

class TessaPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        ASSERT_TRUE(plugin_.ok()) << "cannot load " << PluginPath();
    }

    zent_test::TempPrefix prefix_;
    LoadedPlugin plugin_{PluginPath()};
};

TEST_F(TessaPluginTest, AnswersFromTheAgentsData) {
    struct Case {
        const char* address;
        const char* community;
        std::int32_t answer;
        const char* reason;  // the internal decision's, whole
    } cases[] = {
        {kSimAddress, "tessa-yes", ZENT_YES, "private type value is \"4\""},
        {kSimAddress, "tessa-forty", ZENT_NO, "private type value is \"40\", not \"4\""},
        {kSimAddress, "tessa-space", ZENT_NO, "private type value is \" 4\", not \"4\""},
        {kSimAddress, "tessa-nomib-stratobox", ZENT_YES,
         "private type value empty (noSuchName: the agent does not know it); system "
         "description \"TESSA Stratobox 9000 rev 2\" contains \"Stratobox\""},
        {kSimAddress, "tessa-nomib-other", ZENT_NO,
         "private type value empty (noSuchName: the agent does not know it); system "
         "description \"Generic server\" does not contain \"Stratobox\""},
        {kSimAddress, "tessa-nomib-lowercase", ZENT_NO, "does not contain \"Stratobox\""},
        {kSimAddress, "tessa-empty-stratobox", ZENT_YES,
         "private type value empty; system description"},
        {kSimAddress, "tessa-empty-other", ZENT_NO, "private type value empty; system description"},
        {kSimAddress, "tessa-nomib-emptydescr", ZENT_ERROR,
         "private type value empty (noSuchName: the agent does not know it); system "
         "description empty"},
        {kSimAddress, "tessa-nothing", ZENT_ERROR,
         "private type value empty (noSuchName: the agent does not know it); system "
         "description empty (noSuchName: the agent does not know it)"},
        {kSnmpdYesAddress, "public", ZENT_YES, "private type value is \"4\""},
        {kSnmpdAddress, "public", ZENT_NO, "\"zent test agent\" does not contain"},
        {"no-such-host.invalid", "tessa-yes", ZENT_ERROR,
         "the host name is not known; private type value: not sent, the host has no address; "
         "system description: not sent, the host has no address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.community);
        ServerProbeInfo info = MakeRecord(c.address, "", c.community);
        const std::int32_t answer = plugin_.Probe(&info);
        EXPECT_EQ(answer, c.answer) << AnswerName(answer);

        ProbeRequest request;
        request.serverName = c.address;
        request.getCommunity = c.community;
        const ProbeOutcome outcome = TessaProbe(request, {2, 0});
        EXPECT_EQ(outcome.answer, c.answer);
        EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    }
}

TEST_F(TessaPluginTest, TheRecordsNameAndAddressPickTheAgent) {
    prefix_.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                      std::string(kSnmpdAddress) + " tessa-lab\n");
    struct Case {
        const char* what;
        const char* name;
        const char* address;
        std::int32_t answer;
    } cases[] = {
        {"a name found in the prefix's hosts file", "tessa-lab", "", ZENT_NO},
        {"a name with an address: the address, no look-up", "tessa-lab", kSnmpdYesAddress,
         ZENT_YES},
        {"a name beginning with a digit overrides the address", kSnmpdAddress, kSnmpdYesAddress,
         ZENT_NO},
        {"a dotted name alone", kSnmpdYesAddress, "", ZENT_YES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProbeInfo info = MakeRecord(c.name, c.address, "public");
        EXPECT_EQ(plugin_.Probe(&info), c.answer);
    }
}

TEST_F(TessaPluginTest, AskingTwiceAsksAgainAndAnswersTheSame) {
    ServerProbeInfo info = MakeRecord(kSimAddress, "", "tessa-yes");
    const ServerProbeInfo before = info;
    EXPECT_EQ(plugin_.Probe(&info), ZENT_YES);
    EXPECT_EQ(plugin_.Probe(&info), ZENT_YES);
    EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0) << "the record is only read";
}

TEST_F(TessaPluginTest, ASettingChangedBetweenCallsTakesEffectAtTheNextCall) {
    // The WinSock version the engine asks for is a console setting, read at every call: a
    // version the platform does not offer makes the start-up, and so the call, fail.
    const std::string ini = prefix_.Path("drive_c/ZENT/ZENTGR.INI");
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nNM_WSAVERS=1.1\n");
    ServerProbeInfo info = MakeRecord(kSimAddress, "", "tessa-yes");
    EXPECT_EQ(plugin_.Probe(&info), ZENT_YES);
    prefix_.WriteFile(ini, "[SNMP Setup]\nNM_WSAVERS=9.9\n");
    EXPECT_EQ(plugin_.Probe(&info), ZENT_ERROR);
    prefix_.WriteFile(ini, "[SNMP Setup]\nNM_WSAVERS=1.1\n");
    EXPECT_EQ(plugin_.Probe(&info), ZENT_YES);
}

TEST_F(TessaPluginTest, ANameThatDoesNotResolveIsAnErrorQuickly) {
    // The local agent would answer yes to this community.
    ServerProbeInfo info = MakeRecord("no-such-host.invalid", "", "tessa-yes");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plugin_.Probe(&info), ZENT_ERROR);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(10)) << "no waiting for an agent at address 0";
}

TEST_F(TessaPluginTest, ASilentAgentIsAnErrorAfterBothGetsRunOut) {
    // The export's own budget (80 seconds) runs once, in gtypetessa_silent_test; here the
    // same decision runs with one 1-second send per GET.
    ProbeRequest request;
    request.serverName = kSilentAddress;
    request.getCommunity = "public";
    const auto start = std::chrono::steady_clock::now();
    const ProbeOutcome outcome = TessaProbe(request, {1, 0});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.answer, ZENT_ERROR);
    EXPECT_EQ(outcome.reason,
              "private type value: no answer after 1 send; system description: no answer after 1 "
              "send");
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::seconds(15));
}

TEST_F(TessaPluginTest, SingleGetKeepsTheAnswerAsText) {
    struct Case {
        const char* community;
        const char* address;
        const char* oid;
        int status;
        const char* text;  // GetResult's text ("kept" when it is left alone)
    } cases[] = {
        {"tessa-yes", kSimAddress, kPrivateOid, 0, "4"},
        {"tessa-nomib-other", kSimAddress, kPrivateOid, 0, ""},  // noSuchName: no text
        {"tessa-nomib-other", kSimAddress, kDescrOid, 0, "Generic server"},
        {"tessa-yes", kSimAddress, "1.3..6", QUERY_ERR_ADD_NAME, "kept"},
        {"public", kSilentAddress, kPrivateOid, QUERY_ERR_NO_ANSWER, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.community) + " " + c.oid);
        HostMgt host(1);
        ASSERT_EQ(host.SetHost(c.address, "", 1, c.community, "private", 0, 1, 0, 1), HOST_OK);
        SnmpSingleGet get(c.oid, &host);
        CString text("kept");
        EXPECT_EQ(get.GetResult(text), c.status);
        EXPECT_STREQ(text, c.text);
    }
}

// Answers of the scripted responder, by community: the private value "4"; genErr for the
// private value (echoing the request's names and NULL values, as agents do) and a
// Stratobox description; genErr for everything.
std::vector<zent_test::ResponderAction> Script(const zent_test::BerPacket& request, int) {
    using namespace zent_test;
    BerPacket answer = ResponderAnswer(request);
    const std::string name = request.vars.empty() ? "" : BerOidText(request.vars[0].name);
    const bool isPrivate = name == kPrivateOid;
    if (request.community == "yes") {
        answer.vars[0] = BerOctets(request.vars[0].name, isPrivate ? "4" : "Stratobox");
    } else if (request.community == "generr-private" && !isPrivate) {
        answer.vars[0] = BerOctets(request.vars[0].name, "TESSA Stratobox 9000");
    } else {
        answer = request;  // names and NULL values as they came
        answer.pduType = 0xA2;
        answer.errorStatus = 5;  // genErr
        answer.errorIndex = 1;
    }
    return {ResponderSend(answer)};
}

class TessaResponderTest : public TessaPluginTest {
  protected:
    void SetUp() override {
        TessaPluginTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        std::string why;
        bool denied = false;
        ASSERT_TRUE(responder_.Start(kResponderAddress, "", &Script, &why, &denied)) << why;
    }
    std::vector<std::string> AskedNames() const {
        std::vector<std::string> names;
        for (const auto& received : responder_.Requests()) {
            for (const auto& var : received.packet.vars) {
                names.push_back(zent_test::BerOidText(var.name));
            }
        }
        return names;
    }

    zent_test::UdpResponder responder_;
};

TEST_F(TessaResponderTest, TheValue4AnswersYesWithoutAskingForTheDescription) {
    ServerProbeInfo info = MakeRecord(kResponderAddress, "", "yes");
    EXPECT_EQ(plugin_.Probe(&info), ZENT_YES);
    EXPECT_EQ(AskedNames(), std::vector<std::string>{kPrivateOid});
}

TEST_F(TessaResponderTest, AGenErrAnswerIsNoValue) {
    struct Case {
        const char* community;
        std::int32_t answer;
    } cases[] = {
        {"generr-private", ZENT_YES},  // judged by the description
        {"generr-all", ZENT_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.community);
        ServerProbeInfo info = MakeRecord(kResponderAddress, "", c.community);
        EXPECT_EQ(plugin_.Probe(&info), c.answer);
    }
    const std::vector<std::string> asked = AskedNames();
    ASSERT_EQ(asked.size(), 4u) << "each GET once: no rerun, no resend";
    EXPECT_EQ(asked[0], kPrivateOid);
    EXPECT_EQ(asked[1], kDescrOid);

    // The reason names the error the agent gave.
    ProbeRequest request;
    request.serverName = kResponderAddress;
    request.getCommunity = "generr-all";
    const ProbeOutcome outcome = TessaProbe(request, {2, 0});
    EXPECT_EQ(outcome.answer, ZENT_ERROR);
    EXPECT_EQ(outcome.reason,
              "private type value empty (the agent answered error status genErr (5)); system "
              "description empty (the agent answered error status genErr (5))");
}

// The private value answered in ways that give no value: with an error status (genErr,
// badValue, or one outside 1 to 5) although a "4" comes with it, under another variable's
// name, or without any variable. The probe then judges by the system description, here
// one without the word, so the answer is no. A "4" followed by a NUL byte and more is
// not "4": no, without asking for the description.
TEST_F(TessaPluginTest, AnAnswerThatIsNotTheValueAskedForIsNoValue) {
    using zent_test::AnswerShape;
    const auto shape = [](std::int32_t errorStatus, std::string value) {
        AnswerShape s;
        s.errorStatus = errorStatus;
        s.errorIndex = errorStatus != 0 ? 1 : 0;
        s.value = std::move(value);
        return s;
    };
    AnswerShape foreign = shape(0, "4");
    foreign.renameTo = "1.3.6.1.2.1.1.5.0";  // sysName.0
    AnswerShape empty = shape(0, "4");
    empty.withoutVariables = true;
    const std::string fallback = "; system description \"Generic server\" does not contain";
    struct Case {
        const char* what;
        AnswerShape privateAnswer;
        std::int32_t answer;
        std::string reason;  // a part of the internal decision's
    } cases[] = {
        {"the value 4", shape(0, "4"), ZENT_YES, "private type value is \"4\""},
        {"genErr carrying 4", shape(5, "4"), ZENT_NO,
         "private type value empty (the agent answered error status genErr (5))" + fallback},
        {"badValue carrying 4", shape(3, "4"), ZENT_NO,
         "private type value empty (the agent answered error status badValue (3))" + fallback},
        {"error status 6 carrying 4", shape(6, "4"), ZENT_NO,
         "(the agent answered error status unknown (6))" + fallback},
        {"error status 2^31-1 carrying 4", shape(2147483647, "4"), ZENT_NO,
         "(the agent answered error status unknown (2147483647))" + fallback},
        {"sysName.0 = 4", foreign, ZENT_NO,
         "private type value empty (the agent answered another variable, "
         "1.3.6.1.2.1.1.5.0)" +
             fallback},
        {"no variable", empty, ZENT_NO, "private type value empty" + fallback},
        {"4, a NUL and junk", shape(0, std::string("4\0junk", 6)), ZENT_NO,
         "private type value is \"4\" followed by a NUL byte, not \"4\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::UdpResponder responder;
        std::string why;
        bool denied = false;
        const AnswerShape privateAnswer = c.privateAnswer;
        const bool started = responder.Start(
            kResponderAddress, "",
            [privateAnswer](const zent_test::BerPacket& request, int) {
                const bool isPrivate = !request.vars.empty() &&
                                       zent_test::BerOidText(request.vars[0].name) == kPrivateOid;
                AnswerShape plain;
                plain.value = "Generic server";
                return std::vector<zent_test::ResponderAction>{zent_test::ResponderSend(
                    zent_test::ShapedAnswer(request, isPrivate ? privateAnswer : plain))};
            },
            &why, &denied);
        if (!started) {
            if (denied)
                ZENT_SKIP_OR_FAIL(why);
            FAIL() << why;
        }
        ServerProbeInfo info = MakeRecord(kResponderAddress, "", "public");
        const std::int32_t answer = plugin_.Probe(&info);
        EXPECT_EQ(answer, c.answer) << AnswerName(answer);

        ProbeRequest request;
        request.serverName = kResponderAddress;
        request.getCommunity = "public";
        const ProbeOutcome outcome = TessaProbe(request, {2, 0});
        EXPECT_EQ(outcome.answer, c.answer);
        EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    }
}

TEST_F(TessaPluginTest, NoRecordCanCrashTheProcess) {
    struct Case {
        const char* what;
        ServerProbeInfo info;
    };
    std::vector<Case> cases;
    {
        ServerProbeInfo info;
        std::memset(&info, 0, sizeof info);
        cases.push_back({"all zero: empty texts", info});
    }
    {
        // Slots filled to the brim without a NUL; the community is not printable, so the
        // requests cannot be encoded and nothing waits for an answer.
        ServerProbeInfo info;
        std::memset(&info, 0xff, sizeof info);
        cases.push_back({"all 0xff, no NUL anywhere", info});
    }
    {
        ServerProbeInfo info = MakeRecord("%s%s%n%n%x", "", "");
        std::memset(info.szGetCommunity, 0x01, sizeof info.szGetCommunity);
        cases.push_back({"format directives as the name", info});
    }
    {
        ServerProbeInfo info = MakeRecord("", kSimAddress, "");
        std::memset(info.szServerName, 'x', sizeof info.szServerName);
        std::memset(info.szSetCommunity, 'y', sizeof info.szSetCommunity);
        std::memset(info.szGetCommunity, 0x7f, sizeof info.szGetCommunity);
        cases.push_back({"full slots, address given", info});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t answer = plugin_.Probe(&c.info);
        EXPECT_EQ(answer, ZENT_ERROR) << AnswerName(answer);
    }
    EXPECT_EQ(plugin_.Probe(nullptr), ZENT_ERROR);
}

TEST_F(TessaPluginTest, TwoPluginsAndTheHostsOwnEngineWorkSideBySide) {
    // The ORVIK plug-in and a second copy of this one, each a module of its own with its own
    // hidden copy of the SNMP library, beside the copy linked into this program.
    // Both stay loaded until the process ends, as a console keeps its plug-ins: the
    // 500 ms timer each one's timer service leaves with the thread may come due after
    // the test.
    static const std::string second = [] {
        const std::string path = std::filesystem::temp_directory_path().string() + "/gtypeother-" +
                                 std::to_string(GetCurrentProcessId()) + ".so";
        std::filesystem::copy_file(PluginPath(), path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }();
    static const LoadedPlugin& other = *new LoadedPlugin(second);
    std::error_code ignored;
    std::filesystem::remove(second, ignored);  // the loaded copy stays mapped
    ASSERT_TRUE(other.ok());
    ASSERT_NE(other.probe(), plugin_.probe());
    static const LoadedPlugin& orvik = *new LoadedPlugin(ZENT_ORVIK_PLUGIN);
    ASSERT_TRUE(orvik.ok());

    ServerProbeInfo yes = MakeRecord(kSimAddress, "", "tessa-yes");
    ServerProbeInfo no = MakeRecord(kSimAddress, "", "tessa-forty");
    ProbeRequest mine;
    mine.serverName = kSnmpdYesAddress;
    mine.getCommunity = "public";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(plugin_.Probe(&yes), ZENT_YES);
        // A TESSA agent has none of the ORVIK agent's table: not an ORVIK server.
        EXPECT_EQ(orvik.Probe(&yes), ZENT_NO);
        EXPECT_EQ(other.Probe(&no), ZENT_NO);
        EXPECT_EQ(TessaProbe(mine, {2, 0}).answer, ZENT_YES);
        EXPECT_EQ(other.Probe(&yes), ZENT_YES);
        EXPECT_EQ(plugin_.Probe(&no), ZENT_NO);
    }
}

}  // namespace
}  // namespace tessa_test
