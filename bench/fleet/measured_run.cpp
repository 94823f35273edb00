/*
 * Forks children with their output sent to files, reaps them with wait4 and turns exit status and
 * resource usage into results. One path runs and times a single child; the other keeps a pool of
 * up to `jobs` children and times the batch as a whole. Both read the output files after the child
 * has been reaped. A child that could not be forked leaves its result at the defaults, with
 * started false.
 */
#include "bench/fleet/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace fleetbench {

namespace {

std::string ReadAll(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Starts argv with its output in the two files; -1 when fork fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outPath,
            const std::string& errPath) {
    // The pointers borrow the strings in argv, and execv needs the null at the end. Building the
    // array before fork spares the child any allocation.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child can report failure only through its exit code: 126 when a file cannot be opened,
    // 127 when execv fails. The parent still sees such a run as started. _exit leaves the stdio
    // buffers copied from the parent unflushed.
    if (in < 0 || out < 0 || err < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0], args.data());
    _exit(127);
}

// Exit code 3 gives exitCode 3 and signal 0; death by signal 9 gives signal 9 and leaves exitCode
// at -1.
void Finish(int status, const rusage& usage, MeasuredRun* run) {
    run->maxRssKb = usage.ru_maxrss;
    if (WIFEXITED(status))
        run->exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run->signal = WTERMSIG(status);
}

}  // namespace

MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::string& scratchDir) {
    MeasuredRun run;
    const std::string outPath = scratchDir + "/run.out";
    const std::string errPath = scratchDir + "/run.err";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(argv, outPath, errPath);
    if (child < 0)
        return run;
    run.started = true;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The clock is read before the output files, so loading them is not counted.
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Finish(status, usage, &run);
    run.out = ReadAll(outPath, static_cast<std::size_t>(64) << 20);
    run.err = ReadAll(errPath, 4096);
    return run;
}

ManyRuns RunMany(const std::vector<std::vector<std::string>>& argvs, int jobs,
                 const std::string& scratchDir) {
    ManyRuns many;
    many.runs.resize(argvs.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    // The index in the file name keeps children that run at the same time from overwriting each
    // other's output.
    const auto name = [&](std::size_t index, const char* what) {
        return scratchDir + "/run" + std::to_string(index) + what;
    };
    const auto start = std::chrono::steady_clock::now();
    while (next < argvs.size() || !running.empty()) {
        while (next < argvs.size() && static_cast<int>(running.size()) < jobs) {
            const pid_t child = Spawn(argvs[next], name(next, ".out"), name(next, ".err"));
            // A failed fork is tried again after a running child has been reaped. With none
            // running, the batch ends and the remaining runs stay unstarted.
            if (child < 0)
                break;
            many.runs[next].started = true;
            running[child] = next++;
        }
        if (running.empty())
            break;
        int status = 0;
        rusage usage{};
        const pid_t ended = wait4(-1, &status, 0, &usage);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const auto found = running.find(ended);
        // Waiting for -1 reaps any child of this process, including one that was not started here.
        if (found == running.end())
            continue;
        MeasuredRun& run = many.runs[found->second];
        Finish(status, usage, &run);
        run.out = ReadAll(name(found->second, ".out"), 1 << 20);
        run.err = ReadAll(name(found->second, ".err"), 4096);
        many.largestRssKb = std::max(many.largestRssKb, run.maxRssKb);
        many.sumRssKb += run.maxRssKb;
        running.erase(found);
    }
    many.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return many;
}

}  // namespace fleetbench
