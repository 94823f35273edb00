// Running a program as a child and measuring it: its wall time from fork to reaping, and
// its peak resident size as the kernel accounts it (wait4's ru_maxrss).
#pragma once

#include <string>
#include <vector>

namespace fleetbench {

struct MeasuredRun {
    bool started = false;
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    double wallSeconds = 0;
    long maxRssKb = 0;
    std::string out;  // standard output
    std::string err;  // standard error (the first few kilobytes)
};

// Runs argv (argv[0] an absolute path) with standard input from /dev/null and waits for
// it. Its output goes through files in scratchDir.
MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::string& scratchDir);

// Many runs of the same program, at most `jobs` at a time.
struct ManyRuns {
    double wallSeconds = 0;
    long largestRssKb = 0;          // the largest peak of one child
    long sumRssKb = 0;              // the sum of every child's peak: a bound for `jobs` at once
    std::vector<MeasuredRun> runs;  // in the order of the argument lists
};
ManyRuns RunMany(const std::vector<std::vector<std::string>>& argvs, int jobs,
                 const std::string& scratchDir);

}  // namespace fleetbench
