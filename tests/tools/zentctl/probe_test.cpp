// zentctl probe run as a child process with the built TESSA plug-in: the answer on
// standard output and in the exit status, kept apart from usage errors and from a plug-in
// that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/zentctl_fixture.h"

namespace {

using zentctl_test::Contains;
using zentctl_test::ExpectAnswered;
using zentctl_test::ExpectRefused;
using zentctl_test::kUsage;

constexpr const char* kSnmpdAddress = "127.0.0.22";  // snmpd with the private value "4"
// snmpsimd: tessa-forty.snmprec, and forged-descr.snmprec (a description with CR LF in it)
constexpr const char* kSimAddress = "127.0.0.23";

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kNetSnmp,
      kSnmpdAddress,
      {"override 1.3.6.1.4.1.59081.2.18.22.1.2.1.0 octet_str \"4\"",
       // An ORVIK table of two rows, the second one naming the product.
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1.1 octet_str \"mgr-1\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.1.2 octet_str \"mgr-2\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.1 octet_str \"Other product\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.2.2 octet_str \"Korvex ORVIK\"",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.1 integer 1",
       "override 1.3.6.1.4.1.59081.2.18.22.1.2.10.1.3.2 integer 2"}},
     {zent_test::AgentPeer::kSnmpsim,
      kSimAddress,
      {ZENT_SNMP_FIXTURE("tessa-forty.snmprec"), ZENT_FORGED_DESCR_RECORDING}}}));

// The exit status of a single probe is not the plug-in's number: the answers 0, 1 and 2 become 0,
// 10 and 11. A script can thus tell a no from a plug-in that cannot be used, which gives 5, and
// from a usage error.
constexpr int kYes = 0;
constexpr int kBadPlugin = 5;
constexpr int kNo = 10;
constexpr int kError = 11;

// Each test has a prefix of its own, so a hosts file, a drive link or a trace made by one test is
// not there for the next.
class ProbeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { ZENT_REQUIRE_AGENTS(); }
    // ZENT_PREFIX makes the child use the test's prefix, which is how the hosts file and the
    // drives set up below take effect. They have to be in place before this call.
    zent_test::ChildResult Run(const std::vector<std::string>& args) {
        return zent_test::RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root(),
                                   {{"ZENT_PREFIX", prefix_.Root()}});
    }

    zent_test::TempPrefix prefix_;
    const std::string plugin_ = ZENT_TESSA_PLUGIN;
};

TEST_F(ProbeCommandTest, SaysTheAnswerAndExitsWithIt) {
    // Gives the name tessa-lab the address of the first agent. The second case depends on it, as
    // the name is found through this file in the prefix.
    prefix_.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                      std::string(kSnmpdAddress) + " tessa-lab\n");
    // The expected texts end before the elapsed time, which varies. In the case with --address the
    // host name need not exist: it is printed in the answer, while the request goes to the
    // address. With --explain the reason follows on a line of its own, and the exit status stays
    // that of the answer.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* output;
    } cases[] = {
        {"yes",
         {"probe", plugin_, kSnmpdAddress},
         kYes,
         "127.0.0.22: yes (gtypetessa answered 0 in "},
        {"a name from the prefix's hosts file",
         {"probe", plugin_, "tessa-lab"},
         kYes,
         "tessa-lab: yes"},
        {"no",
         {"probe", plugin_, kSimAddress, "--community", "tessa-forty"},
         kNo,
         "127.0.0.23: no (gtypetessa answered 1 in "},
        {"the address option for a name",
         {"probe", plugin_, "anything", "--address", kSimAddress, "--community", "tessa-forty"},
         kNo,
         "anything: no"},
        {"error",
         {"probe", plugin_, "no-such-host.invalid"},
         kError,
         "no-such-host.invalid: error (gtypetessa answered 2 in "},
        {"explained",
         {"probe", plugin_, kSimAddress, "--community", "tessa-forty", "--explain"},
         kNo,
         "how: private type value is \"40\", not \"4\"\n"},
        {"explained error",
         {"probe", plugin_, "no-such-host.invalid", "--explain"},
         kError,
         "how: the host name is not known; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectAnswered(Run(c.args), c.exitCode, c.output);
    }
}

// The ORVIK plug-in: its answer, how it was reached (asked again without a second trace)
// and where its trace of the call went.
TEST_F(ProbeCommandTest, TheOrvikPluginSaysItsAnswerAndWhereItsTraceWent) {
    // The plug-in's trace path g:\Quillmark\orviktrace.txt leads through this link to g/Quillmark
    // in the prefix, where the test reads it back.
    prefix_.LinkDrive('g', prefix_.MakeDir("g"));
    prefix_.MakeDir("g/Quillmark");
    const auto r = Run({"probe", ZENT_ORVIK_PLUGIN, kSnmpdAddress, "--explain"});
    EXPECT_EQ(r.exitCode, kYes) << r.err;
    EXPECT_TRUE(Contains(r.out, "127.0.0.22: yes (gtypeorvik answered 0 in ")) << r.out;
    // The agent has two rows, and the second one alone has the name in column 2, which gives 1 row
    // out of 2 read.
    EXPECT_TRUE(Contains(r.out,
                         "how: 1 row of table 1.3.6.1.4.1.59081.2.18.22.1.2.10 holds "
                         "\"Korvex ORVIK\" in column 2 (2 rows read)\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "trace: g:\\Quillmark\\orviktrace.txt (")) << r.out;
    const std::string trace = prefix_.ReadFile("g/Quillmark/orviktrace.txt");
    // The address is empty in the trace because the host was given without --address, and the
    // record then carries the name alone.
    EXPECT_TRUE(Contains(trace, "GTYPEORVIK.DLL ServerName = 127.0.0.22, ip addr = , OID = 0\r\n"))
        << trace;
    EXPECT_TRUE(Contains(trace, "GTYPEORVIK.DLL returning ZENT_YES\r\n")) << trace;

    // This recording gives no rows of the table. Zero rows read is a no, not an error, because the
    // agent did answer.
    const auto absent =
        Run({"probe", ZENT_ORVIK_PLUGIN, kSimAddress, "--community", "tessa-forty", "--explain"});
    EXPECT_EQ(absent.exitCode, kNo) << absent.err;
    EXPECT_TRUE(Contains(absent.out, "how: no row of table")) << absent.out;
    EXPECT_TRUE(Contains(absent.out, "in column 2 (0 rows read)\n")) << absent.out;
}

// The agent's text reaches the terminal through the reason: its line breaks and other
// control bytes are shown escaped, so it cannot add an answer line of its own.
TEST_F(ProbeCommandTest, TheReasonCannotForgeALineOfItsOwn) {
    const zent_test::ChildResult r =
        Run({"probe", plugin_, kSimAddress, "--community", "forged-descr", "--explain"});
    EXPECT_EQ(r.exitCode, kNo) << r.err;
    // The recorded description has a real CR LF followed by text that looks like an answer. No raw
    // CR may be left in the output, and the next checks look for the same bytes written out as
    // \x0D\x0A within the line of the reason.
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
    EXPECT_FALSE(Contains(r.out, "\n127.0.0.23: yes")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Generic server\\x0D\\x0A127.0.0.23: yes (gtypetessa answered 0"))
        << r.out;
    // Two lines: the answer and how it was reached.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

TEST_F(ProbeCommandTest, LoadsThePluginByAWindowsPathInThePrefix) {
    // The file is stored in lower case and asked for in upper case, so the test covers both the
    // drive letter and a name matched without regard to case. The answer still calls the plug-in
    // gtypetessa.
    const std::string drive = prefix_.MakeDir("plugins");
    std::filesystem::copy_file(plugin_, drive + "/gtypetessa.dll");
    prefix_.LinkDrive('g', drive);
    const zent_test::ChildResult r = Run({"probe", "G:\\GTYPETESSA.DLL", kSnmpdAddress});
    EXPECT_EQ(r.exitCode, kYes) << r.err;
    EXPECT_TRUE(Contains(r.out, "127.0.0.22: yes (gtypetessa answered 0")) << r.out;
}

TEST_F(ProbeCommandTest, JsonCarriesTheAnswerAndTheReason) {
    const zent_test::ChildResult r = Run({"probe", plugin_, kSnmpdAddress, "--json", "--explain"});
    EXPECT_EQ(r.exitCode, kYes) << r.err;
    // The plug-in's path is compared as it stands, which works as long as it has no character that
    // JSON would escape. The match ends before the time.
    EXPECT_TRUE(Contains(r.out, "{\"plugin\":\"" + plugin_ +
                                    "\",\"host\":\"127.0.0.22\",\"answer\":\"yes\",\"code\":0,"
                                    "\"elapsed_ms\":"))
        << r.out;
    // The closing brace and line end in the match make the reason the last field, and its inner
    // quotes must be escaped.
    EXPECT_TRUE(Contains(r.out, ",\"reason\":\"private type value is \\\"4\\\"\"}\n")) << r.out;
}

TEST_F(ProbeCommandTest, UsageErrorsAndUnusablePluginsAreNotAnswers) {
    const std::string platform =
        std::filesystem::path(plugin_).parent_path().string() + "/libzentplatform.so";
    // The same platform library is used twice with different results. With --explain it is a usage
    // error, since its name is not one of the two known, and without the option the missing export
    // is reported. The lengths are one over their limits: 50 characters for a host name that may
    // have 49, and 16 for an address that may have 15.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no host", {"probe", plugin_}, kUsage, "probe needs a plug-in and a host"},
        {"a name too long for its field",
         {"probe", plugin_, std::string(50, 'n')},
         kUsage,
         "HOST is too long for the record: at most 49 characters"},
        {"an address too long",
         {"probe", plugin_, "x", "--address", "127.000.000.0022"},
         kUsage,
         "--address is too long for the record: at most 15 characters"},
        {"an unknown option", {"probe", plugin_, "x", "--verbose"}, kUsage, "--verbose"},
        {"explaining another plug-in",
         {"probe", platform, "x", "--explain"},
         kUsage,
         "--explain knows the decisions of gtypetessa and gtypeorvik only"},
        {"a plug-in that is not there",
         {"probe", "/nonexistent/gtypetessa.so", "x"},
         kBadPlugin,
         "cannot load the plug-in /nonexistent/gtypetessa.so"},
        {"a library without the export",
         {"probe", platform, "x"},
         kBadPlugin,
         "does not export ZENTIsMyType"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Run(c.args), c.exitCode, c.message);
    }
}

}  // namespace
