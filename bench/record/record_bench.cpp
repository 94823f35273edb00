// The recording benchmark: `zentctl record` over a synthetic agent (bench/record/
// synthetic_agent.h) of 10,000 and then 100,000 variables of 3,900 bytes each, its output
// thrown away. Prints, for each size, the variables recorded, the wall time and zentctl's
// peak resident size (wait4's ru_maxrss): a recording that writes each variable as it
// arrives keeps the same peak for ten times the variables.
//
// Needs root (the agent listens on port 161). Exit status 0 when every run recorded every
// variable, 1 when one did not or the benchmark could not run, 77 when port 161 may not be
// bound outside CI; the peaks are reported, not judged.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/record/synthetic_agent.h"
#include "tests/support/agent_peers.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"

namespace recordbench {
namespace {

constexpr int kExitSkipped = 77;
// The benchmark's own loopback address (tests/support/agent_peers.h).
constexpr const char* kAgentAddress = "127.2.0.1";
constexpr std::size_t kValueBytes = 3900;

struct RunFigures {
    int exitCode = -1;
    double seconds = 0;
    long maxRssKb = 0;
    std::string err;
};

std::string ReadFile(const std::string& path, std::size_t most) {
    std::ifstream in(path, std::ios::binary);
    std::string text(most, '\0');
    in.read(text.data(), static_cast<std::streamsize>(most));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool Measure(std::size_t count, const std::string& scratch, RunFigures* figures) {
    SyntheticAgent agent;
    std::string why;
    bool denied = false;
    if (!agent.Start(kAgentAddress, count, kValueBytes, &why, &denied)) {
        std::fprintf(stderr, "record_bench: the agent cannot start: %s\n", why.c_str());
        std::exit(denied && !zent_test::AgentRunningInCi() ? kExitSkipped : 1);
    }
    zent_test::ChildLaunch launch;
    launch.argv = {ZENT_ZENTCTL, "record",   kAgentAddress, "--subtree", kSyntheticRoot,
                   "--max",      "10000000", "--timeout",   "5",         "--retries",
                   "2"};
    launch.outPath = "/dev/null";
    launch.errPath = scratch + "/record.err";
    launch.env = {{"ZENT_PREFIX", scratch}};
    launch.dieWithParent = true;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = zent_test::StartChild(launch, &why);
    if (child < 0) {
        std::fprintf(stderr, "record_bench: cannot start zentctl: %s\n", why.c_str());
        return false;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    figures->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures->maxRssKb = usage.ru_maxrss;
    figures->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    figures->err = ReadFile(launch.errPath, 4096);
    return true;
}

}  // namespace
}  // namespace recordbench

int main(int argc, char** argv) {
    using namespace recordbench;
    std::vector<std::size_t> counts = {10000, 100000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) {
            counts.push_back(static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10)));
        }
    }
    zent_test::TempPrefix scratch;
    std::printf("zentctl record, %zu-byte values, output discarded\n", kValueBytes);
    std::printf("%12s %12s %10s %14s\n", "variables", "recorded", "seconds", "peak RSS (MB)");
    bool whole = true;
    for (const std::size_t count : counts) {
        RunFigures figures;
        if (!Measure(count, scratch.Root(), &figures)) {
            return 1;
        }
        const std::string expected = "recorded " + std::to_string(count) + " variables";
        const bool recorded =
            figures.exitCode == 0 && figures.err.find(expected) != std::string::npos;
        whole = whole && recorded;
        std::printf("%12zu %12s %10.1f %14.1f\n", count, recorded ? "all" : "NOT ALL",
                    figures.seconds, static_cast<double>(figures.maxRssKb) / 1024.0);
        if (!recorded) {
            std::printf("  exit %d: %s\n", figures.exitCode, figures.err.c_str());
        }
        std::fflush(stdout);
    }
    return whole ? 0 : 1;
}
