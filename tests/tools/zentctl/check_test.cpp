// zentctl check run as a child process: the kit's plug-ins against recorded agents
// replayed by snmpsimd, and small plug-ins with the faults an integrator must see before
// shipping one (a missing library, a probe under a C++ name, extra exports, an answer
// outside 0..2, a probe that crashes, never returns or is data, a start-up that ends the
// process, a file cut short).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordingsAddress = "127.0.0.65";

// The recordings were made with `zentctl record` from snmpd; each answers the community
// named like its file.
std::string Recording(const std::string& name) {
    return std::string(ZENT_FIXTURES_DIR) + "/recordings/" + name + ".snmprec";
}

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kRecordingsAddress,
      {Recording("tessa-yes"), Recording("orvik-yes"), Recording("system-only")}}}));

constexpr int kFit = 0;
constexpr int kUsage = 2;
constexpr int kNotFit = 5;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CheckTest : public ::testing::Test {
  protected:
    zent_test::ChildResult Check(std::vector<std::string> args) {
        args.insert(args.begin(), "check");
        return zent_test::RunChild(zent_test::BuiltProgram("zentctl"), args, prefix_.Root(),
                                   {{"ZENT_PREFIX", prefix_.Root()}});
    }

    // zentctl itself, for a plug-in that may take it down or hold it forever: stopped when it
    // has not ended within a minute.
    zent_test::ChildResult Zentctl(const std::vector<std::string>& args) {
        return zent_test::RunChildWithin(std::chrono::seconds(60),
                                         zent_test::BuiltProgram("zentctl"), args, prefix_.Root(),
                                         {{"ZENT_PREFIX", prefix_.Root()}});
    }

    zent_test::TempPrefix prefix_;
};

// The kit's plug-ins are fit to ship, and against the recorded agents answer with the
// reasons of the kit's own decisions.
TEST_F(CheckTest, TheKitsPlugInsAnswerTheRecordedAgents) {
    ZENT_REQUIRE_AGENTS();
    struct Case {
        const char* what;
        const char* plugin;
        const char* community;
        const char* call;
        const char* reason;
    } cases[] = {
        {"TESSA on a TESSA agent", ZENT_TESSA_PLUGIN, "tessa-yes", "yes (answered 0 in ",
         "reason: private type value is \"4\"\n"},
        {"TESSA on a plain host", ZENT_TESSA_PLUGIN, "system-only", "no (answered 1 in ",
         "system description \"Plain Linux host\" does not contain \"Stratobox\""},
        {"ORVIK on an ORVIK agent", ZENT_ORVIK_PLUGIN, "orvik-yes", "yes (answered 0 in ",
         "reason: 1 row of table 1.3.6.1.4.1.59081.2.18.22.1.2.10 holds \"Korvex ORVIK\" in "
         "column 2"},
        {"ORVIK on a TESSA agent", ZENT_ORVIK_PLUGIN, "tessa-yes", "no (answered 1 in ",
         "reason: no row of table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zent_test::ChildResult r =
            Check({c.plugin, kRecordingsAddress, "--community", c.community, "--timeout", "2"});
        EXPECT_EQ(r.exitCode, kFit) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, "loads: yes\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, "ZENTIsMyType: exported by its plain name\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, "other exports: none\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, std::string("call: 127.0.0.65: ") + c.call)) << r.out;
        EXPECT_TRUE(Contains(r.out, c.reason)) << r.out;
        EXPECT_TRUE(Contains(r.out, "verdict: fit to ship\n")) << r.out;
    }
}

// A plug-in whose library is missing does not load, and the loader's reason names it; what
// it exports is still read from the file.
TEST_F(CheckTest, AMissingLibraryIsNamed) {
    const fs::path alone = fs::path(prefix_.Root()) / "shipped" / "needs-library.so";
    fs::create_directories(alone.parent_path());
    fs::copy_file(ZENT_CHECK_NEEDS_LIBRARY, alone);

    const zent_test::ChildResult missing = Check({alone.string()});
    EXPECT_EQ(missing.exitCode, kNotFit) << missing.out << missing.err;
    EXPECT_TRUE(Contains(missing.out, "loads: no: ")) << missing.out;
    EXPECT_TRUE(Contains(missing.out, "libzent_check_needed.so: cannot open shared object file"))
        << missing.out;
    EXPECT_TRUE(Contains(missing.out, "ZENTIsMyType: exported by its plain name\n")) << missing.out;
    EXPECT_TRUE(Contains(missing.out, "verdict: not fit to ship: it does not load\n"))
        << missing.out;

    // Beside its library, where it was built, the same plug-in is fine.
    const zent_test::ChildResult beside = Check({ZENT_CHECK_NEEDS_LIBRARY});
    EXPECT_EQ(beside.exitCode, kFit) << beside.out << beside.err;
    EXPECT_TRUE(Contains(beside.out, "loads: yes\n")) << beside.out;
}

TEST_F(CheckTest, AProbeUnderACxxNameIsNotFound) {
    const zent_test::ChildResult r = Check({ZENT_CHECK_DECORATED, "127.0.0.65"});
    EXPECT_EQ(r.exitCode, kNotFit) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "loads: yes\n")) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "ZENTIsMyType: not exported by its plain name (only as the C++ name "
                         "_Z12ZENTIsMyTypeP15ServerProbeInfo: declare it extern \"C\")\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "  _Z12ZENTIsMyTypeP15ServerProbeInfo (function: "
                         "ZENTIsMyType(ServerProbeInfo*))\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "call: not made (no ZENTIsMyType to call)\n")) << r.out;
    EXPECT_TRUE(Contains(
        r.out, "verdict: not fit to ship: ZENTIsMyType is not exported by its plain name\n"))
        << r.out;
}

// The listed exports, without those a sanitizer build adds to every module.
std::vector<std::string> ListedExports(const std::string& out) {
    std::vector<std::string> listed;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  ", 0) == 0 && line.rfind("  __odr_asan", 0) != 0) {
            listed.push_back(line.substr(2));
        }
    }
    return listed;
}

TEST_F(CheckTest, ListsEveryOtherExportAndJudgesTheAnswer) {
    const std::vector<std::string> exports = {
        "ZentCheckExtraHelper (function)",
        "_ZN5extra6HelperEi (function: extra::Helper(int))",
        "zent_check_extra_table (data)",
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* output;
    } cases[] = {
        {"without a host", {ZENT_CHECK_EXTRA}, kFit, "verdict: fit to ship\n"},
        {"an answer in range",
         {ZENT_CHECK_EXTRA, "any-host", "--community", "1"},
         kFit,
         "call: any-host: no (answered 1 in "},
        {"an answer out of range",
         {ZENT_CHECK_EXTRA, "any-host", "--community", "7"},
         kNotFit,
         "verdict: not fit to ship: it answered 7, not 0, 1 or 2\n"},
        {"a negative answer",
         {ZENT_CHECK_EXTRA, "any-host", "--community", "-1"},
         kNotFit,
         "call: any-host: not a valid answer (answered -1 in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zent_test::ChildResult r = Check(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(ListedExports(r.out), exports) << r.out;
        EXPECT_TRUE(Contains(r.out, c.output)) << r.out;
        // The kit knows no decision of this plug-in, so it gives no reason.
        EXPECT_FALSE(Contains(r.out, "reason:")) << r.out;
    }
}

TEST_F(CheckTest, RefusesWhatIsNotAPlugInAndBadUsage) {
    prefix_.WriteFile(prefix_.Path("text.so"), "this is not a shared object");
    const zent_test::ChildResult text = Check({prefix_.Path("text.so")});
    EXPECT_EQ(text.exitCode, kNotFit);
    EXPECT_TRUE(Contains(text.out, "loads: no: ")) << text.out;
    EXPECT_TRUE(Contains(text.out, "ZENTIsMyType: unknown")) << text.out;
    EXPECT_TRUE(Contains(text.out, "other exports: unknown: not a module file (no ELF header)"))
        << text.out;

    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"nothing to check", {}},
        {"two hosts", {ZENT_CHECK_EXTRA, "a", "b"}},
        {"a zero time-out", {ZENT_CHECK_EXTRA, "a", "--timeout", "0"}},
        {"retries not a number", {ZENT_CHECK_EXTRA, "a", "--retries", "many"}},
        {"a host longer than its field", {ZENT_CHECK_EXTRA, std::string(50, 'h')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zent_test::ChildResult r = Check(c.args);
        EXPECT_EQ(r.exitCode, kUsage) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Contains(r.err, "zentctl: ")) << r.err;
    }
}

// Each faulty plug-in is judged not fit, with the reason, instead of taking check down,
// holding it, or passing as fit; the load and the call run in a child process of check.
TEST_F(CheckTest, FaultyPlugInsAreNotFitAndSayWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<const char*> lines;
    } cases[] = {
        {"a probe that crashes",
         {ZENT_CHECK_CRASHING, "any-host", "--limit", "5"},
         {"loads: yes\n", "ZENTIsMyType: exported by its plain name\n",
          "call: any-host: crashed: signal SIGSEGV (",
          "verdict: not fit to ship: the call crashed with signal SIGSEGV\n"}},
        {"a probe that never returns",
         {ZENT_CHECK_LOOPING, "any-host", "--limit", "2"},
         {"loads: yes\n", "call: any-host: no answer within 2 s (stopped)\n",
          "verdict: not fit to ship: the call did not end within 2 s\n"}},
        {"a start-up that ends the process",
         {ZENT_CHECK_EXITING},
         {"loads: no: it ended the process while loading (exit status 0)\n",
          "ZENTIsMyType: exported by its plain name\n",
          "verdict: not fit to ship: it does not load\n"}},
        {"a start-up that ends the process, with a host",
         {ZENT_CHECK_EXITING, "any-host"},
         {"loads: no: it ended the process while loading (exit status 0)\n",
          "call: not made (it does not load)\n", "verdict: not fit to ship: it does not load\n"}},
        {"a probe that is data, without a host",
         {ZENT_CHECK_DATA_SYMBOL},
         {"ZENTIsMyType: exported by its plain name, but as data, not as a function\n",
          "verdict: not fit to ship: ZENTIsMyType is not a function\n"}},
        {"a probe that is data",
         {ZENT_CHECK_DATA_SYMBOL, "any-host"},
         {"loads: yes\n",
          "ZENTIsMyType: exported by its plain name, but as data, not as a function\n",
          "call: not made (ZENTIsMyType is not a function)\n",
          "verdict: not fit to ship: ZENTIsMyType is not a function\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "check");
        const zent_test::ChildResult r = Zentctl(args);
        EXPECT_FALSE(r.stopped) << "check did not end within a minute";
        EXPECT_EQ(r.exitCode, kNotFit) << r.out << r.err;
        for (const char* line : c.lines) {
            EXPECT_TRUE(Contains(r.out, line)) << "missing: " << line << "\n" << r.out;
        }
    }
}

// The time limit is a whole number of seconds within bounds.
TEST_F(CheckTest, TheTimeLimitIsChecked) {
    for (const char* limit : {"0", "3601", "soon", ""}) {
        SCOPED_TRACE(limit);
        const zent_test::ChildResult r = Check({ZENT_CHECK_EXTRA, "--limit", limit});
        EXPECT_EQ(r.exitCode, kUsage) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, "--limit")) << r.err;
    }
}

// A real plug-in cut short, as an interrupted copy leaves it, at several lengths.
class TruncatedPlugInTest : public CheckTest {
  protected:
    // The kit's TESSA plug-in cut to its first `length` bytes.
    std::string CutPlugIn(std::size_t length) {
        std::ifstream in(ZENT_TESSA_PLUGIN, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_GT(whole.size(), length);
        const std::string path = prefix_.Path("cut-" + std::to_string(length) + ".so");
        prefix_.WriteFile(path, whole.substr(0, length));
        return path;
    }

    std::string HostList() {
        const std::string path = prefix_.Path("hosts.txt");
        prefix_.WriteFile(path, "127.0.0.9\n");
        return path;
    }

    static constexpr std::size_t kCuts[] = {1000, 4096, 10000, 40000, 100000};
};

TEST_F(TruncatedPlugInTest, CheckSaysTheFileIsIncomplete) {
    for (const std::size_t cut : kCuts) {
        SCOPED_TRACE(cut);
        const zent_test::ChildResult r = Zentctl({"check", CutPlugIn(cut), "any-host"});
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.exitCode, kNotFit) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, "loads: no: not a complete shared object: the file has " +
                                        std::to_string(cut) + " bytes, its headers need "))
            << r.out;
        EXPECT_TRUE(Contains(r.out, "verdict: not fit to ship: it does not load\n")) << r.out;
    }
}

// probe refuses the same files with the same reason, in both forms, before any host is asked.
TEST_F(TruncatedPlugInTest, ProbeRefusesTheFileInBothForms) {
    for (const std::size_t cut : kCuts) {
        SCOPED_TRACE(cut);
        const std::string plugin = CutPlugIn(cut);
        const std::vector<std::string> forms[] = {
            {"probe", plugin, "127.0.0.9"},
            {"probe", plugin, "--hosts", HostList(), "--jobs", "2"},
        };
        for (const std::vector<std::string>& form : forms) {
            SCOPED_TRACE(form[2]);
            const zent_test::ChildResult r = Zentctl(form);
            EXPECT_FALSE(r.stopped);
            EXPECT_EQ(r.exitCode, kNotFit) << r.out << r.err;
            EXPECT_TRUE(Contains(r.err, "not a complete shared object")) << r.err;
        }
    }
}

// probe refuses a ZENTIsMyType that is data instead of jumping into it, in both forms.
TEST_F(CheckTest, ProbeRefusesAProbeThatIsData) {
    const std::vector<std::string> forms[] = {
        {"probe", ZENT_CHECK_DATA_SYMBOL, "127.0.0.9"},
        {"probe", ZENT_CHECK_DATA_SYMBOL, "127.0.0.9", "127.0.0.10", "--jobs", "2"},
    };
    for (const std::vector<std::string>& form : forms) {
        SCOPED_TRACE(form.size());
        const zent_test::ChildResult r = Zentctl(form);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.exitCode, kNotFit) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, "ZENTIsMyType is not a function")) << r.err;
    }
}

}  // namespace
