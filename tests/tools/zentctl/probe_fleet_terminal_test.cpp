// zentctl probe over many hosts as a person sees it: progress on a terminal only, and
// Ctrl-C in the middle of a run still giving the answers obtained.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/agent_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/fleet_child.h"
#include "tests/tools/zentctl/terminal_child.h"

extern char** environ;

namespace {

using zentctl_test::kSilentAddress;

constexpr int kInterrupted = 130;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

class ProbeFleetTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        setenv("ZENT_PREFIX", prefix_.Root().c_str(), 1);
    }

    std::vector<std::string> Command(const std::vector<std::string>& args) {
        std::vector<std::string> all = {zent_test::BuiltProgram("zentctl"), "probe", tessa_};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    zent_test::TempPrefix prefix_;
    const std::string tessa_ = ZENT_TESSA_PLUGIN;
};

TEST_F(ProbeFleetTerminalTest, NoProgressWhenStandardErrorIsNoTerminal) {
    // The silent host keeps the run going for several redraws, were there any.
    const zent_test::ChildResult r =
        zent_test::RunChild(zent_test::BuiltProgram("zentctl"),
                            {"probe", tessa_, "127.0.0.50", kSilentAddress, "--community",
                             "tessa-yes", "--timeout", "1", "--retries", "0"},
                            prefix_.Root());
    EXPECT_EQ(r.exitCode, 11) << r.err;
    EXPECT_EQ(zentctl_test::Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("2 hosts: 1 yes, 0 no, 1 error in ", 0), 0u) << r.err;
    EXPECT_FALSE(Contains(r.err, "\r")) << r.err;
}

TEST_F(ProbeFleetTerminalTest, ProgressIsRedrawnOnATerminalAndClearedAtTheEnd) {
    const zentctl_test::TerminalRun run =
        zentctl_test::RunOnTerminal(Command({"127.0.0.50", kSilentAddress, "--community",
                                             "tessa-yes", "--timeout", "1", "--retries", "0"}),
                                    std::chrono::seconds(10));
    const std::string& seen = run.seen;
    EXPECT_EQ(run.exitCode, 11) << seen;
    // Drawn while the silent host was still out, redrawn in place, and cleared.
    EXPECT_TRUE(Contains(seen, "\r1/2  yes 1  no 0  error 0  elapsed ")) << seen;
    EXPECT_TRUE(Contains(seen, " s\x1b[K")) << seen;
    EXPECT_TRUE(Contains(seen, "\r\x1b[K")) << seen;
    EXPECT_TRUE(Contains(seen, "127.0.0.50: yes (")) << seen;
    EXPECT_TRUE(Contains(seen, "2 hosts: 1 yes, 0 no, 1 error in ")) << seen;
}

// Interrupted while a silent host is still waiting out a long time-out: the answers
// already obtained are printed, the rest named, and the run ends at once.
TEST_F(ProbeFleetTerminalTest, InterruptPrintsTheAnswersAndNamesTheHostsNotProbed) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string out = prefix_.Path("out.txt");
        const std::string err = prefix_.Path("err.txt");
        // Two jobs: once both hold a silent host, the last host is never started.
        std::vector<std::string> args =
            Command({"--jobs", "2", "--hosts", "-", "--timeout", "60", "--retries", "0"});
        const std::string list = prefix_.Path("hosts.txt");
        const std::string silent = kSilentAddress;
        prefix_.WriteFile(list, "a 127.0.0.50 tessa-yes\nb 127.0.0.50 tessa-forty\nsilent " +
                                    silent + "\nc 127.0.0.50 tessa-nomib-other\nlast " + silent +
                                    "\nz 127.0.0.50 tessa-yes\n");
        std::vector<char*> argv = Argv(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, list.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Waits until the hosts before the silent one are out, and then a while longer,
        // so that c, behind the silent host, is answered too (it takes a few milliseconds).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (zentctl_test::Lines(Slurp(out)).size() < 2 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(kill(pid, signal), 0);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(zentctl_test::WaitForChild(pid, std::chrono::seconds(20)), kInterrupted);
        // Far within the silent host's 60 s time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(15));

        const std::string printed = Slurp(out);
        const std::string said = Slurp(err);
        EXPECT_TRUE(Contains(printed, "a: yes (")) << printed;
        EXPECT_TRUE(Contains(printed, "b: no (")) << printed;
        // Answered behind the silent host, printed when the run stops.
        EXPECT_TRUE(Contains(printed, "c: no (")) << printed;
        EXPECT_EQ(zentctl_test::Lines(printed).size(), 3u) << printed;
        EXPECT_TRUE(Contains(said, "3 hosts: 1 yes, 2 no, 0 error in ")) << said;
        EXPECT_TRUE(Contains(said,
                             "interrupted: 3 of 6 hosts not probed (2 abandoned while running): "
                             "silent last z\n"))
            << said;
    }
}

}  // namespace
