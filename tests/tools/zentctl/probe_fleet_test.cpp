// zentctl probe over many hosts, run as a child process against real agents: the records
// in each format (parsed by standard tools), the exit statuses, host lists from files and
// standard input, and that a silent host holds up nobody but itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/fleet_child.h"
#include "tests/tools/zentctl/zentctl_fixture.h"

namespace {

using zentctl_test::Contains;
using zentctl_test::ExpectRefused;
using zentctl_test::kOk;
using zentctl_test::kUsage;

using zent_test::ChildResult;
using zentctl_test::kSilentAddress;
using zentctl_test::kSimAddress;

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kSimAddress,
      {ZENT_SNMP_FIXTURE("tessa-yes.snmprec"), ZENT_SNMP_FIXTURE("tessa-forty.snmprec"),
       ZENT_SNMP_FIXTURE("tessa-nomib-stratobox.snmprec"),
       ZENT_SNMP_FIXTURE("tessa-nomib-other.snmprec"), ZENT_SNMP_FIXTURE("orvik-one.snmprec"),
       ZENT_SNMP_FIXTURE("orvik-elsewhere.snmprec")}}}));

// The status when the plug-in cannot be loaded, lacks the export or gives an answer outside 0..2.
// It outranks kSomeError: a run with the answers 0, 7 and 2 ends with 5, not 11.
constexpr int kBadPlugin = 5;
// The status when at least one host ended in an error, however many others answered. A no is not
// an error here: a run of yes and no answers alone ends with kOk.
constexpr int kSomeError = 11;

// Answering hosts of every kind, and one that does not exist.
const char kMixedList[] =
    "# TESSA servers of the lab\n"
    "yes-private   127.0.0.50   tessa-yes\n"
    "\n"
    "no-private\t127.0.0.50\ttessa-forty   # the value is 40\n"
    "yes-descr 127.0.0.50 tessa-nomib-stratobox\n"
    "no-descr 127.0.0.50 tessa-nomib-other\n"
    "   missing.invalid\n";

// Googletest builds a new fixture object for each test, so a test starts with its own prefix and
// cannot see lists left by another. The helpers differ in how the child gets its input: Run passes
// plain arguments, RunShell adds a pipe, and Python checks what an earlier child printed.
class ProbeFleetTest : public ::testing::Test {
  protected:
    void SetUp() override { ZENT_REQUIRE_AGENTS(); }

    // The arguments go over as a vector, so a test can pass blanks, quotes or an empty value
    // without quoting for a shell. ZENT_PREFIX points the child at this test's own prefix.
    ChildResult Run(const std::vector<std::string>& args) {
        return zent_test::RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root(),
                                   {{"ZENT_PREFIX", prefix_.Root()}});
    }

    // Runs python3 with `script`, reading `input` on standard input.
    ChildResult Python(const std::string& script, const std::string& input) {
        // The same file is used for each call, so a second call in one test replaces the input of
        // the first.
        const std::string in = prefix_.Path("python-input");
        prefix_.WriteFile(in, input);
        // With sh -c, the words after the command become $0 and $1, so the script and the path
        // need no escaping inside the command. Because of exec the exit status is that of python3:
        // a failed assert in the script gives a non-zero status with its message on standard
        // error.
        return zent_test::RunChild("/bin/sh", {"-c", "exec python3 -c \"$0\" < \"$1\"", script, in},
                                   prefix_.Root());
    }

    // A second list under the same name replaces the first. The loops over cases rely on that, but
    // a test that needs two lists at once has to give them different names, as first.txt and
    // second.txt below.
    std::string WriteList(const std::string& content, const std::string& name = "hosts.txt") {
        const std::string path = prefix_.Path(name);
        prefix_.WriteFile(path, content);
        return path;
    }

    // zentctl probe through the shell, reading what the shell command `input` writes (nothing
    // when empty), under a time-out so that a read that would never end fails the test
    // instead of hanging it.
    ChildResult RunShell(const std::string& input, const std::string& options) {
        // The status of a pipeline is that of its last command, so the result is the probe's own,
        // or that of timeout when the 60 seconds run out. A writer without an end, such as cat
        // /dev/zero, stops on the broken pipe once the probe has exited.
        const std::string feed = input.empty() ? "" : input + " | ";
        // The program and the plug-in travel as $0 and $1 and stay whole, but the options are
        // pasted into the command text and split by the shell. That is what lets one string hold
        // several options, and it means that a path in them must not contain blanks or shell
        // characters.
        return zent_test::RunChild("/bin/sh",
                                   {"-c", feed + "exec timeout 60 \"$0\" probe \"$1\" " + options,
                                    zent_test::BuiltProgram("zentctl"), tessa_},
                                   prefix_.Root(), {{"ZENT_PREFIX", prefix_.Root()}});
    }

    zent_test::TempPrefix prefix_;
    const std::string tessa_ = ZENT_TESSA_PLUGIN;
    const std::string orvik_ = ZENT_ORVIK_PLUGIN;
};

// Three jobs share five hosts, so they may finish in another order than they were listed. The
// expected lines are matched by position, which fails if records come out in the order of
// completion.
TEST_F(ProbeFleetTest, TextGivesEveryHostInInputOrderWithItsReason) {
    const ChildResult r = Run({"probe", tessa_, "--hosts", WriteList(kMixedList), "--jobs", "3"});
    EXPECT_EQ(r.exitCode, kSomeError) << r.err;
    const std::vector<std::string> lines = zentctl_test::Lines(r.out);
    // The comment line and the blank line of the list give no record, which leaves five. The count
    // has to be asserted before the loop, because the loop uses the index of a line to look into
    // the table of five expectations.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const struct {
        const char* start;
        const char* reason;
    } expected[] = {
        {"yes-private: yes (", " s) private type value is \"4\""},
        {"no-private: no (", " s) private type value is \"40\", not \"4\""},
        {"yes-descr: yes (", "contains \"Stratobox\""},
        {"no-descr: no (", "\"Generic server\" does not contain \"Stratobox\""},
        {"missing.invalid: error (", " s) the host name is not known; "},
    };
    // The elapsed time stands between the two parts and changes from run to run, so the start and
    // the reason are checked apart. A search backwards from position 0 can match at the start of
    // the line only, which makes it a prefix test.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind(expected[i].start, 0), 0u);
        EXPECT_TRUE(Contains(lines[i], expected[i].reason));
    }
    // The counts go to standard error, so standard output holds nothing but records. The text
    // stops before the total time, which varies.
    EXPECT_TRUE(Contains(r.err, "5 hosts: 2 yes, 2 no, 1 error in ")) << r.err;
}

TEST_F(ProbeFleetTest, JsonLinesParseWithTheirStableFields) {
    const ChildResult r = Run({"probe", tessa_, "--hosts", WriteList(kMixedList), "--json"});
    EXPECT_EQ(r.exitCode, kSomeError) << r.err;
    // JSON output has no summary: standard error stays empty for a clean run.
    EXPECT_EQ(r.err, "");
    // The sorted keys are compared with the full list, so a field added, dropped or renamed fails
    // the test as a wrong value does. The time is checked for type and sign and is left out of
    // what is printed, which keeps the text compared below the same on each run.
    const ChildResult parsed = Python(
        "import json, sys\n"
        "for line in sys.stdin:\n"
        "    o = json.loads(line)\n"
        "    assert sorted(o) == ['address', 'answer', 'code', 'elapsed_ms', 'host', 'reason'], o\n"
        "    assert isinstance(o['elapsed_ms'], int) and o['elapsed_ms'] >= 0\n"
        "    print(o['host'], o['address'] or '-', o['answer'], o['code'], len(o['reason']) > 0)\n",
        r.out);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    // The last host has no address, as its name cannot be resolved, and the script prints a dash
    // for an empty or null field. The numbers are the plug-in's answers, 0 for yes, 1 for no and 2
    // for error, not the exit status of the run.
    EXPECT_EQ(parsed.out,
              "yes-private 127.0.0.50 yes 0 True\n"
              "no-private 127.0.0.50 no 1 True\n"
              "yes-descr 127.0.0.50 yes 0 True\n"
              "no-descr 127.0.0.50 no 1 True\n"
              "missing.invalid - error 2 True\n");
}

TEST_F(ProbeFleetTest, CsvParsesWithTheHeaderFirst) {
    const ChildResult r = Run({"probe", tessa_, "--hosts", WriteList(kMixedList), "--csv"});
    EXPECT_EQ(r.exitCode, kSomeError) << r.err;
    // The header is compared in its order, since a reader of CSV may find columns by position. The
    // length check catches a reason that was not quoted: private type value is "40", not "4" has a
    // comma in it and would split its row into seven fields.
    const ChildResult parsed = Python(
        "import csv, sys\n"
        "rows = list(csv.reader(sys.stdin))\n"
        "assert rows[0] == ['host', 'address', 'answer', 'code', 'elapsed_ms', 'reason'], rows[0]\n"
        "for row in rows[1:]:\n"
        "    assert len(row) == 6, row\n"
        "    print(row[0], row[2], row[3], row[5])\n",
        r.out);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    const std::vector<std::string> lines = zentctl_test::Lines(parsed.out);
    // The script prints the rows after the header, so five lines stand for the five hosts, and
    // index 1 is the second host of the list.
    ASSERT_EQ(lines.size(), 5u) << parsed.out;
    // Quotes and commas inside the reason survive the round trip.
    EXPECT_EQ(lines[1], "no-private no 1 private type value is \"40\", not \"4\"");
    // The reason is compared up to the semicolon only, so the detail that follows it is free to
    // differ.
    EXPECT_EQ(lines[4].rfind("missing.invalid error 2 the host name is not known; ", 0), 0u);
}

TEST_F(ProbeFleetTest, ExitsZeroWhenEveryHostAnsweredYesOrNo) {
    // Two hosts and one address do not fit together, so the run is refused for its usage although
    // both names would be valid alone.
    const ChildResult r = Run({"probe", tessa_, "yes-private", "no-private", "--address", "x"});
    // --address names one host only.
    EXPECT_EQ(r.exitCode, kUsage);
    // With --jobs, one host is treated as a fleet of one: the record is followed by the summary,
    // and a no ends with status 0. The plain probe of one host ends with status 10 for the same
    // answer.
    const ChildResult ok =
        Run({"probe", tessa_, "127.0.0.50", "--community", "tessa-forty", "--jobs", "1"});
    EXPECT_EQ(ok.exitCode, kOk) << ok.err;
    EXPECT_TRUE(Contains(ok.out, "127.0.0.50: no (")) << ok.out;
    EXPECT_TRUE(Contains(ok.err, "1 host: 0 yes, 1 no, 0 error in ")) << ok.err;
}

// People who use the usual SNMP tools type -c, -t, -r (and -j for the jobs): the short
// forms mean what the long ones do, with the value as the next argument or joined to it.
TEST_F(ProbeFleetTest, TakesTheShortFormsOfTheSnmpTools) {
    // Both ways to give a value are mixed here: -t 2 takes the next argument and -r0 has it
    // joined. The value "40" in the reason shows that -c reached the agent, because the community
    // chose that recording.
    const ChildResult shortForms =
        Run({"probe", tessa_, "127.0.0.50", "-c", "tessa-forty", "-j", "1", "-t", "2", "-r0"});
    EXPECT_EQ(shortForms.exitCode, kOk) << shortForms.err;
    EXPECT_TRUE(Contains(shortForms.out, "127.0.0.50: no (")) << shortForms.out;
    EXPECT_TRUE(Contains(shortForms.out, "private type value is \"40\"")) << shortForms.out;
    // The same host given twice is accepted, not refused as a duplicate.
    const ChildResult joined = Run({"probe", tessa_, "127.0.0.50", "127.0.0.50", "-ctessa-yes"});
    EXPECT_EQ(joined.exitCode, kOk) << joined.err;
    EXPECT_TRUE(Contains(joined.out, "127.0.0.50: yes (")) << joined.out;

    // The messages name the long option although the short one was typed, which shows that both
    // end in the same check. The last case shows that the letters depend on the command: -j is
    // taken by probe but is unknown to record.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"a short option without its value",
         {"probe", tessa_, "a", "b", "-c"},
         "--community needs a value"},
        {"a short form checked as the long one",
         {"probe", tessa_, "a", "-j", "0"},
         "--jobs takes a whole number from 1 to 4096"},
        {"a letter no command takes", {"probe", tessa_, "a", "b", "-x"}, "unknown option '-x'"},
        {"record's community",
         {"record", "127.0.0.50", "-c", std::string(256, 'c')},
         "--community"},
        {"record's time-out", {"record", "127.0.0.50", "-t0"}, "--timeout"},
        {"check's retries", {"check", tessa_, "-r", "11"}, "--retries"},
        {"no jobs for record", {"record", "127.0.0.50", "-j", "2"}, "unknown option '-j'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Run(c.args), kUsage, c.message);
    }
}

TEST_F(ProbeFleetTest, HostListLinesGoodAndBad) {
    struct Case {
        const char* what;
        std::string list;
        int exitCode;
        const char* seen;  // on standard output for good lists, standard error for bad ones
    } cases[] = {
        {"comments, blanks and tabs", "# all\n\n \t\n127.0.0.50\t# trailing\n", kOk,
         "127.0.0.50: no ("},
        {"address column", "named 127.0.0.50 tessa-yes\n", kOk, "named: yes ("},
        {"community column over --community", "127.0.0.50 - tessa-yes\n", kOk, "127.0.0.50: yes ("},
        {"CRLF line ends", "named 127.0.0.50 tessa-yes\r\n", kOk, "named: yes ("},
        {"four columns", "ok 127.0.0.50\nbad 1 2 3\n", kUsage, "line 2: more than three columns"},
        {"a name too long", "\n\n" + std::string(50, 'n') + "\n", kUsage,
         "line 3: the host name is too long for the record: at most 49 characters"},
        {"an address too long", "a 127.000.000.0050\n", kUsage,
         "line 1: the address is too long for the record: at most 15 characters"},
        {"nothing but comments", "# none\n", kUsage, "probe needs a plug-in and a host"},
    };
    // The default community is tessa-forty, whose answer is no, so the answer tells which
    // community was used. A line without a third column gives no, and a line that names tessa-yes
    // gives yes because its own column wins over the option. A dash in the second column leaves
    // the address open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r =
            Run({"probe", tessa_, "--hosts", WriteList(c.list), "--community", "tessa-forty"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(Contains(c.exitCode == kOk ? r.out : r.err, c.seen)) << r.out << r.err;
        // In the list with four columns the first line is valid, so empty output shows that no
        // host was reported before the second line was refused.
        if (c.exitCode != kOk) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// Every list named with --hosts is probed, in the order given, after the arguments.
TEST_F(ProbeFleetTest, TakesEveryHostListInTheOrderGiven) {
    const std::string first = WriteList("a 127.0.0.50 tessa-yes\n", "first.txt");
    const std::string second =
        WriteList("b 127.0.0.50 tessa-forty\nc 127.0.0.50 tessa-yes\n", "second.txt");
    // The argument stands between the two lists on purpose: it still comes first in the output.
    // One argument, one line of the first list and two of the second make the four records. Both a
    // and c bring their own community, while the argument takes tessa-forty from the option.
    const ChildResult both = Run({"probe", tessa_, "--hosts", first, "127.0.0.50", "--hosts",
                                  second, "--community", "tessa-forty"});
    EXPECT_EQ(both.exitCode, kOk) << both.err;
    const std::vector<std::string> lines = zentctl_test::Lines(both.out);
    ASSERT_EQ(lines.size(), 4u) << both.out;
    const char* const expected[] = {"127.0.0.50: no (", "a: yes (", "b: no (", "c: yes ("};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        EXPECT_EQ(lines[n].rfind(expected[n], 0), 0u) << lines[n];
    }

    ExpectRefused(RunShell("cat " + first, "--hosts - --hosts -"), kUsage,
                  "standard input can be read only once");
}

// Host lists are read within limits, and only from regular files or standard input: a
// device, a FIFO without a writer or an endless line is refused at once with the limit
// named, never read without end.
TEST_F(ProbeFleetTest, HostListsAreReadWithinTheirLimits) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a probe that opened this
    // one in the plain way would hang until the time-out of RunShell.
    const std::string fifo = prefix_.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string manyLines;
    // One line more than the limit of 100000. At two bytes a line the list has 200002 bytes, far
    // below the byte limit, so the number of lines is what stops it.
    for (int n = 0; n < 100001; ++n) {
        manyLines += "#\n";
    }
    // With its # the comment has 4001 bytes, within the 4096 a line may have. Lines of this length
    // pass 8388608 bytes after 2097 of them, long before the limit on lines, so they reach the
    // byte limit alone.
    const std::string longComment = "#" + std::string(4000, 'c');
    // The limits are tried apart, by inputs that break one of them before the others. Where the
    // options are empty no host is named, and the list is then taken from standard input without
    // --hosts -.
    struct Case {
        const char* what;
        std::string input;  // a shell command writing standard input
        std::string options;
        const char* message;
    } cases[] = {
        {"a device", "", "--hosts /dev/zero", "/dev/zero: not a regular file"},
        {"a FIFO without a writer", "", "--hosts " + fifo, "fifo: not a regular file"},
        {"a directory", "", "--hosts " + prefix_.Root(), "not a regular file"},
        {"a line beyond the limit", "",
         "--hosts " + WriteList(std::string(300000, 'h'), "long.txt"),
         "long.txt, line 1: longer than 4096 bytes (the longest line a host list may have)"},
        {"a line one byte beyond the limit", "",
         "--hosts " + WriteList("a\n" + std::string(4097, 'h') + "\n", "edge.txt"),
         "edge.txt, line 2: longer than 4096 bytes"},
        {"too many lines", "", "--hosts " + WriteList(manyLines, "many.txt"),
         "many.txt: more than 100000 lines (the most a host list may have)"},
        {"endless standard input", "cat /dev/zero", "--hosts -",
         "standard input, line 1: longer than 4096 bytes"},
        {"endless lines on standard input", "tr '\\0' '\\n' < /dev/zero", "",
         "standard input: more than 100000 lines"},
        {"endless long lines on standard input", "yes '" + longComment + "'", "",
         "standard input: larger than 8388608 bytes (the most a host list may have)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(RunShell(c.input, c.options), kUsage, c.message);
    }
    // A list larger than the byte limit, in lines each within their own limit.
    std::string big;
    // Ends with the first line that takes the list over the limit: 2096 lines of 4002 bytes make
    // 8388192 bytes, still within it, and one more makes 8392194.
    while (big.size() <= 8u * 1024 * 1024) {
        big += longComment + "\n";
    }
    ExpectRefused(Run({"probe", tessa_, "--hosts", WriteList(big, "big.txt")}), kUsage,
                  "big.txt: larger than 8388608 bytes (the most a host list may have)");
    // At the limits exactly, a list is read.
    const ChildResult edge = Run({"probe", tessa_, "--community", "tessa-forty", "--hosts",
                                  WriteList(std::string(4096, '#') + "\n127.0.0.50\n", "ok.txt")});
    // The first line has 4096 bytes before its line end, and it is accepted where 4097 were
    // refused above. So the line end does not count towards the limit, and a comment of full
    // length is skipped like a short one.
    EXPECT_EQ(edge.exitCode, kOk) << edge.err;
    EXPECT_TRUE(Contains(edge.out, "127.0.0.50: no (")) << edge.out;
}

// Every list is checked whole before any host is asked: a bad line far down the last list,
// or a community that does not fit, stops the run with nothing probed, from a file as from
// standard input.
TEST_F(ProbeFleetTest, ListsAreCheckedWholeBeforeAnyHostIsAsked) {
    // These hosts have a community of their own, so a --community that is too long does not
    // concern them. In the third case below it first matters for the added host, last, which has
    // none.
    std::string many;
    for (int n = 0; n < 300; ++n) {
        many += "h" + std::to_string(n) + " 127.0.0.50 tessa-yes\n";
    }
    const std::string good = WriteList(many, "good.txt");
    const std::string bad = WriteList(many + "bad 1 2 3\n", "bad.txt");
    const std::string longCommunity(300, 'c');
    // In each case 300 good lines or more come before the fault, enough for records to appear if
    // probing began while lists were still being read. The added line is number 301 of its own
    // list, as the count starts again with each source.
    struct Case {
        const char* what;
        std::string input;
        std::string options;
        std::string message;
    } cases[] = {
        {"a bad line in the second list", "", "--hosts " + good + " --hosts " + bad,
         "bad.txt, line 301: more than three columns"},
        {"a bad line on standard input", "cat " + bad, "--hosts " + good + " --hosts -",
         "standard input, line 301: more than three columns"},
        {"a community too long for a host without one", "",
         "--hosts " + WriteList(many + "last 127.0.0.50\n", "last.txt") + " --community " +
             longCommunity,
         "host last: the community is too long for the record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r = RunShell(c.input, c.options);
        EXPECT_EQ(r.exitCode, kUsage) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        // A single record on standard output would mean that a host was asked before the lists had
        // been checked to the end.
        EXPECT_EQ(r.out, "");
    }
    // The same lists without the bad line: every host, in order, from both sources.
    const ChildResult r = RunShell("cat " + good, "--json --jobs 7 --hosts " + good + " --hosts -");
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    const std::vector<std::string> lines = zentctl_test::Lines(r.out);
    // 300 hosts from the file and 300 from standard input.
    ASSERT_EQ(lines.size(), 600u);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The second list repeats the names of the first, so record 300 is h0 again and record 599
        // is h299. The quote and comma after the name keep h1 from matching h10. With seven jobs
        // at work this also checks that the order of the input is kept across both sources.
        ASSERT_TRUE(Contains(lines[n], "{\"host\":\"h" + std::to_string(n % 300) + "\","))
            << n << ": " << lines[n];
    }
}

// A list of one host takes --address for it, and the address is checked against the record.
TEST_F(ProbeFleetTest, AddressForTheOneHostOfAList) {
    // The comment line does not count as a host, so the list still has exactly one and --address
    // can apply to it.
    const std::string one = WriteList("# one\nnamed\n", "one.txt");
    const ChildResult r = Run(
        {"probe", tessa_, "--hosts", one, "--address", "127.0.0.50", "--community", "tessa-yes"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_TRUE(Contains(r.out, "named: yes (")) << r.out;
    // The address came from the option and not from a column, so the message names the host it was
    // meant for instead of a line of the list.
    ExpectRefused(Run({"probe", tessa_, "--hosts", one, "--address", "127.000.000.0050"}), kUsage,
                  "host named: the address is too long for the record");
    ExpectRefused(
        Run({"probe", tessa_, "--hosts", WriteList("a\nb\n", "two.txt"), "--address", "x"}), kUsage,
        "--address names the address of one host");
}

TEST_F(ProbeFleetTest, ReadsHostsFromStandardInput) {
    const std::string list = WriteList("a 127.0.0.50 tessa-yes\nb 127.0.0.50 tessa-forty\n");
    const std::string program = zent_test::BuiltProgram("zentctl");
    // The first form is only a label and adds no option: the probe then reads standard input
    // because no host was named. Both forms must give the same records.
    for (const char* form : {"implicit", "--hosts -"}) {
        SCOPED_TRACE(form);
        const std::string extra = std::string(form) == "implicit" ? "" : form;
        // The list is redirected from a file, not piped, so standard input is a regular file here,
        // while the tests with RunShell feed it through a pipe.
        const ChildResult r = zent_test::RunChild(
            "/bin/sh",
            {"-c", "exec \"$0\" probe \"$1\" --json " + extra + " < \"$2\"", program, tessa_, list},
            prefix_.Root(), {{"ZENT_PREFIX", prefix_.Root()}});
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        const std::vector<std::string> lines = zentctl_test::Lines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_TRUE(
            Contains(lines[0], "\"host\":\"a\",\"address\":\"127.0.0.50\",\"answer\":\"yes\""))
            << lines[0];
        EXPECT_TRUE(
            Contains(lines[1], "\"host\":\"b\",\"address\":\"127.0.0.50\",\"answer\":\"no\""))
            << lines[1];
    }
}

TEST_F(ProbeFleetTest, TheOrvikDecisionGivesRowsAndWritesNoTrace) {
    // The drive and the folder exist before the run, so a trace would have a place to go. Without
    // them the missing file at the end would prove nothing.
    prefix_.LinkDrive('g', prefix_.MakeDir("g"));
    prefix_.MakeDir("g/Quillmark");
    const ChildResult r =
        Run({"probe", orvik_, "--hosts",
             WriteList("one 127.0.0.50 orvik-one\nnone 127.0.0.50 orvik-elsewhere\n"), "--timeout",
             "2", "--retries", "0"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    const std::vector<std::string> lines = zentctl_test::Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_TRUE(Contains(lines[0], "one: yes (")) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "1 row of table 1.3.6.1.4.1.59081.2.18.22.1.2.10 holds"))
        << lines[0];
    EXPECT_TRUE(Contains(lines[1], "none: no (")) << lines[1];
    EXPECT_FALSE(std::filesystem::exists(prefix_.Path("g/Quillmark/orviktrace.txt")));
}

// A plug-in that is not one of the kit's own is called through its export, concurrently.
TEST_F(ProbeFleetTest, AnotherPluginIsCalledThroughItsExport) {
    // A copy of the TESSA plug-in under another file name is no longer taken for one of the kit's
    // own. It still gives right answers, but the reason is the general one, since the export
    // returns a number and no explanation.
    const std::string other = prefix_.Path("othertype.so");
    std::filesystem::copy_file(tessa_, other);
    const ChildResult r = Run({"probe", other, "--hosts",
                               WriteList("a 127.0.0.50 tessa-yes\nb 127.0.0.50 tessa-forty\n"
                                         "c 127.0.0.50 tessa-yes\n"),
                               "--json"});
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    const std::vector<std::string> lines = zentctl_test::Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (const std::string& line : lines) {
        EXPECT_TRUE(Contains(line, "\"reason\":\"answered by the plug-in\"")) << line;
    }
    EXPECT_TRUE(Contains(lines[1], "\"answer\":\"no\",\"code\":1")) << lines[1];

    // Time-outs and retries apply to decisions that zentctl makes itself, so they are refused for
    // a plug-in it can only call.
    const ChildResult tuned = Run({"probe", other, "a", "b", "--timeout", "1"});
    EXPECT_EQ(tuned.exitCode, kUsage);
    EXPECT_TRUE(Contains(tuned.err, "know the decisions of gtypetessa and gtypeorvik only"))
        << tuned.err;
}

TEST_F(ProbeFleetTest, UsageErrorsAndUnusablePlugins) {
    // A shared library from the plug-in's own folder that can be loaded but lacks the export,
    // which sets it apart from a file that is not there.
    const std::string platform =
        std::filesystem::path(tessa_).parent_path().string() + "/libzentplatform.so";
    // The number of hosts matters in some cases. One host with --timeout is refused without
    // --explain, because the plug-in's own call is used, while two hosts take the option and have
    // its value checked instead.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no jobs",
         {"probe", tessa_, "a", "--jobs", "0"},
         kUsage,
         "--jobs takes a whole number from 1 to 4096"},
        {"absurd jobs", {"probe", tessa_, "a", "--jobs", "100000"}, kUsage, "not '100000'"},
        {"jobs not a number", {"probe", tessa_, "a", "--jobs", "4x"}, kUsage, "not '4x'"},
        {"negative retries",
         {"probe", tessa_, "a", "b", "--retries", "-1"},
         kUsage,
         "--retries takes"},
        {"no time-out", {"probe", tessa_, "a", "b", "--timeout", "0"}, kUsage, "--timeout takes"},
        {"two formats",
         {"probe", tessa_, "a", "b", "--json", "--csv"},
         kUsage,
         "exclude each other"},
        {"a missing list",
         {"probe", tessa_, "--hosts", "/nonexistent/list"},
         kUsage,
         "cannot read the host list /nonexistent/list"},
        {"a name too long",
         {"probe", tessa_, "a", std::string(50, 'n')},
         kUsage,
         "the host name is too long for the record"},
        {"the time-out of the plug-in's own call",
         {"probe", tessa_, "a", "--timeout", "1"},
         kUsage,
         "use them with --explain"},
        {"no export", {"probe", platform, "a", "b"}, kBadPlugin, "does not export ZENTIsMyType"},
        {"no plug-in file",
         {"probe", "/nonexistent/gtypetessa.so", "a", "b"},
         kBadPlugin,
         "cannot load the plug-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Run(c.args), c.exitCode, c.message);
    }
}

// The exit status sums up the answers; a plug-in that answers outside 0..2 is unusable,
// over many hosts as for one.
TEST_F(ProbeFleetTest, TheExitStatusSumsUpTheAnswers) {
    // This plug-in answers with the number it finds in the community, so a list can dictate the
    // result of each host without an agent: b - 7 makes it answer 7 for b.
    const std::string plugin = ZENT_TOLD_ANSWER_PLUGIN;
    struct Case {
        const char* what;
        std::string list;  // each host's community is the answer it gets
        int exitCode;
        const char* printed;  // b's line, after its time
    } cases[] = {
        {"yes and no", "a - 0\nb - 1\n", kOk, " s) answered by the plug-in"},
        {"an error among them", "a - 0\nb - 2\nc - 1\n", kSomeError, " s) answered by the plug-in"},
        {"an answer no plug-in may give", "a - 0\nb - 7\nc - 2\n", kBadPlugin,
         " s) the plug-in answered 7, which is not 0, 1 or 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r = Run({"probe", plugin, "--hosts", WriteList(c.list)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::vector<std::string> lines = zentctl_test::Lines(r.out);
        // The lists have no comments or blank lines, so the line ends in the list count its hosts.
        // A bad answer does not cut the output short: c still has its record after the 7 given for
        // b.
        ASSERT_EQ(lines.size(),
                  static_cast<std::size_t>(std::count(c.list.begin(), c.list.end(), '\n')))
            << r.out;
        // Only the first case gives b a 1 and so a no. Both 2 and 7 are printed as error, and the
        // reason tells them apart.
        EXPECT_EQ(lines[1].rfind(c.exitCode == kOk ? "b: no (" : "b: error (", 0), 0u) << lines[1];
        EXPECT_TRUE(Contains(lines[1], c.printed)) << lines[1];
    }
    // For one host the complaint about the answer is on standard error, where the fleet puts it in
    // the host's record. The status is the same.
    const ChildResult one = Run({"probe", plugin, "a", "--community", "7"});
    EXPECT_EQ(one.exitCode, kBadPlugin);
    EXPECT_TRUE(Contains(one.err, "the plug-in answered 7, which is not 0, 1 or 2")) << one.err;
}

// The silent host comes first in the list and in the output, yet the others finish long
// before its time-out (two GETs of 2 s each without repeats).
TEST_F(ProbeFleetTest, ASilentHostDelaysOnlyItself) {
    // Without repeats the silent host costs about 4 s, two requests of 2 s, and the lower bound of
    // 3500 ms leaves some room for timing. The others must take less than half of its time: at
    // 4000 ms that is under 2000 ms, which a wait behind the silent host would exceed.
    const ChildResult r =
        Run({"probe", tessa_, "--json", "--timeout", "2", "--retries", "0", "--hosts",
             WriteList(std::string("silent ") + kSilentAddress +
                       "\na 127.0.0.50 tessa-yes\nb 127.0.0.50 tessa-forty\n"
                       "c 127.0.0.50 tessa-nomib-other\n")});
    EXPECT_EQ(r.exitCode, kSomeError) << r.err;
    const ChildResult parsed = Python(
        "import json, sys\n"
        "rows = [json.loads(l) for l in sys.stdin]\n"
        "silent = rows[0]\n"
        "assert silent['host'] == 'silent' and silent['answer'] == 'error', silent\n"
        "assert 'no answer' in silent['reason'], silent\n"
        "assert silent['elapsed_ms'] >= 3500, silent\n"
        "for o in rows[1:]:\n"
        "    assert o['answer'] in ('yes', 'no'), o\n"
        "    assert o['elapsed_ms'] * 2 < silent['elapsed_ms'], (o, silent)\n"
        "print(len(rows))\n",
        r.out);
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
    EXPECT_EQ(parsed.out, "4\n");
}

}  // namespace
