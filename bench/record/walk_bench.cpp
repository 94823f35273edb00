// The walk benchmark: the full walk of a real Linux host, as the simulator package records
// it among its examples, served by snmpsimd on loopback, walked whole by `zentctl record`
// and by Net-SNMP's `snmpwalk -v1` from the same root, their output thrown away. Each
// round runs both, one after the other; the benchmark prints the processor time (user and
// system, from wait4) of each, and the median of the rounds' ratios, ours / theirs, against
// the target of 0.8. snmpwalk runs with numeric names and no MIB files, so that both sides
// do the same work: a walk, and a line of text per variable.
//
// Usage: walk_bench [--rounds=N] [--recording=PATH.snmprec[.gz]] [--zentctl=PATH]
// (--zentctl measures another build of zentctl, for a before-and-after.)
// Needs root (the agent listens on port 161). Exit status 0 when every run walked every
// variable, 1 when one did not or the benchmark could not run, 77 when port 161 may not be
// bound outside CI or the recording is not installed.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/agent_peers.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_prefix.h"

namespace walkbench {
namespace {

constexpr int kExitSkipped = 77;
// The benchmark's own loopback address (tests/support/agent_peers.h).
constexpr const char* kAgentAddress = "127.2.0.2";
constexpr const char* kRoot = "1.3.6.1";
constexpr const char* kDefaultRecording =
    "/usr/share/doc/snmpsim/examples/data/recorded/linux-full-walk.snmprec.gz";
constexpr int kDefaultRounds = 5;

struct Run {
    int exitCode = -1;
    double cpuSeconds = 0;  // user + system
    double userSeconds = 0;
    std::size_t variables = 0;  // variables in the output
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Lines of the file that start with `first` (any line when it is NUL).
std::size_t CountLines(const std::string& path, char first = '\0') {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (first == '\0' || (!line.empty() && line[0] == first))
            ++lines;
    }
    return lines;
}

// Runs the program to its end, its output into outPath, and takes its processor time. A
// variable's output line starts with `first`: a digit for zentctl's .snmprec lines, the
// dot of a numeric name for snmpwalk (whose values may go on over more lines).
bool Measure(const zent_test::ChildLaunch& launch, char first, Run* run) {
    std::string why;
    const pid_t child = zent_test::StartChild(launch, &why);
    if (child < 0) {
        std::fprintf(stderr, "walk_bench: cannot start %s: %s\n", launch.argv[0].c_str(),
                     why.c_str());
        return false;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run->userSeconds = Seconds(usage.ru_utime);
    run->cpuSeconds = run->userSeconds + Seconds(usage.ru_stime);
    run->variables = CountLines(launch.outPath, first);
    return true;
}

// The recording as snmpsimd reads it, named for the community it answers ("public").
bool PrepareRecording(const std::string& source, const std::string& dir, std::string* data) {
    *data = dir + "/public.snmprec";
    const bool packed = source.size() > 3 && source.compare(source.size() - 3, 3, ".gz") == 0;
    if (!packed) {
        std::error_code ec;
        std::filesystem::copy_file(source, *data, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        return !ec;
    }
    zent_test::ChildLaunch unpack;
    unpack.argv = {"/bin/gzip", "-dc", source};
    unpack.outPath = *data;
    unpack.errPath = dir + "/gzip.err";
    std::string why;
    const pid_t child = zent_test::StartChild(unpack, &why);
    return child >= 0 && zent_test::WaitChild(child) == 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace
}  // namespace walkbench

int main(int argc, char** argv) {
    using namespace walkbench;
    int rounds = kDefaultRounds;
    std::string recording = kDefaultRecording;
    std::string zentctl = ZENT_ZENTCTL;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--recording=", 12) == 0) {
            recording = argv[i] + 12;
        } else if (std::strncmp(argv[i], "--zentctl=", 10) == 0) {
            zentctl = argv[i] + 10;
        } else {
            std::fprintf(stderr,
                         "usage: walk_bench [--rounds=N] [--recording=PATH] [--zentctl=PATH]\n");
            return 1;
        }
    }
    if (!std::filesystem::exists(recording)) {
        std::fprintf(stderr, "walk_bench: %s is not installed (the snmpsim package has it)\n",
                     recording.c_str());
        return kExitSkipped;
    }
    zent_test::TempPrefix scratch;
    const std::string dir = scratch.Root();
    std::string data;
    if (!PrepareRecording(recording, dir, &data)) {
        std::fprintf(stderr, "walk_bench: cannot unpack %s\n", recording.c_str());
        return 1;
    }
    const std::size_t recorded = CountLines(data);

    std::string why;
    bool denied = false;
    zent_test::SnmpsimAgent agent;
    if (!zent_test::AgentPortAvailable(kAgentAddress, &why, &denied) ||
        !agent.Start(kAgentAddress, {data}, &why)) {
        std::fprintf(stderr, "walk_bench: the agent cannot start: %s\n", why.c_str());
        return denied && !zent_test::AgentRunningInCi() ? kExitSkipped : 1;
    }

    zent_test::ChildLaunch ours;
    ours.argv = {zentctl,    "record", kAgentAddress, "--subtree", kRoot, "--max",
                 "10000000", "-t",     "5",           "-r",        "2"};
    ours.outPath = dir + "/ours.out";
    ours.errPath = dir + "/ours.err";
    ours.env = {{"ZENT_PREFIX", dir}};
    zent_test::ChildLaunch theirs;
    theirs.argv = {"/usr/bin/snmpwalk",
                   "-v1",
                   "-c",
                   "public",
                   "-t",
                   "5",
                   "-r",
                   "2",
                   "-On",
                   "-m",
                   "",
                   "-M",
                   "/nonexistent",
                   kAgentAddress,
                   kRoot};
    theirs.outPath = dir + "/theirs.out";
    theirs.errPath = dir + "/theirs.err";

    std::printf("full walk of %s (%zu variables recorded), snmpsimd on %s\n", recording.c_str(),
                recorded, kAgentAddress);
    std::printf("%6s %22s %22s %8s\n", "round", "zentctl record CPU s", "snmpwalk -v1 CPU s",
                "ratio");
    std::vector<double> oursCpu;
    std::vector<double> theirsCpu;
    std::vector<double> ratios;
    bool whole = true;
    // A first walk of each, unmeasured, so that snmpsimd's index and the page cache are warm.
    Run warm;
    if (!Measure(ours, '1', &warm) || !Measure(theirs, '.', &warm)) {
        return 1;
    }
    for (int round = 1; round <= rounds; ++round) {
        Run a;
        Run b;
        if (!Measure(ours, '1', &a) || !Measure(theirs, '.', &b)) {
            return 1;
        }
        // Both walked the same variables (an SNMPv1 walk passes over the recording's
        // 64-bit counters, so fewer than the recording holds).
        const bool walked =
            a.exitCode == 0 && b.exitCode == 0 && a.variables > 0 && a.variables == b.variables;
        whole = whole && walked;
        oursCpu.push_back(a.cpuSeconds);
        theirsCpu.push_back(b.cpuSeconds);
        if (b.cpuSeconds > 0)
            ratios.push_back(a.cpuSeconds / b.cpuSeconds);
        std::printf("%6d %15.3f (%5zu) %15.3f (%5zu) %8.2f%s\n", round, a.cpuSeconds, a.variables,
                    b.cpuSeconds, b.variables, b.cpuSeconds > 0 ? a.cpuSeconds / b.cpuSeconds : 0.0,
                    walked ? "" : "  NOT WHOLE");
        if (!walked) {
            std::printf("  zentctl exit %d, snmpwalk exit %d\n", a.exitCode, b.exitCode);
        }
        std::fflush(stdout);
    }
    const double ratio = Median(ratios);
    std::printf(
        "median CPU: zentctl record %.3f s, snmpwalk -v1 %.3f s, ratio %.2fx (target <= "
        "0.80x) %s\n",
        Median(oursCpu), Median(theirsCpu), ratio, ratio <= 0.80 ? "PASS" : "MISS");
    std::printf(
        "(processor time of each whole program, start-up included; the agent's own "
        "time is not counted)\n");
    agent.Stop();
    return whole ? 0 : 1;
}
