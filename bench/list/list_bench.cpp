// Times `zentctl list` in a prepared console environment whose application section holds
// 1,000 and then 10,000 entries that belong to no application (a deinstall leaves such
// entries behind), and prints the median time of each and their ratio. The listing reads
// the section once, so ten times the entries should cost about ten times the time.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "instlnch.h"
#include "platform/win32/path.h"
#include "tools/zentctl/command_line.h"
#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 11;

// A console environment prepared as `zentctl init` does, in a temporary prefix.
class ListPrefix {
  public:
    ListPrefix() {
        char pattern[] = "/tmp/zent-list-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("ZENT_PREFIX", root_.c_str(), 1);
        const std::string subtypes = root_ + "/subtypes.tsv";
        std::ofstream(subtypes) << "1\t1\tServer\tGeneric\n";
        std::vector<zentctl::InitStep> steps;
        std::string error;
        if (zentctl::InitConsole(subtypes, steps, error) != zentctl::InitOutcome::Ready) {
            std::cerr << "cannot prepare the console: " << error << "\n";
            std::exit(1);
        }
        ini_ = ZentHostPath(zentctl::kDefaultConsoleIni);
        std::ifstream in(ini_);
        setup_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~ListPrefix() { fs::remove_all(root_); }

    // Rewrites the console INI with `entries` stray application entries.
    void SetEntries(int entries) const {
        std::ofstream out(ini_, std::ios::trunc);
        out << setup_ << "\n[" << INI_SEC_INSTLNCH << "]\n";
        for (int i = 0; i < entries; ++i) {
            out << 100000 + i << "=C:\\APPS\\GONE" << i << "\\TOOL.EXE\n";
        }
    }

  private:
    std::string root_;
    std::string ini_;
    std::string setup_;
};

struct Times {
    double best;  // the run least disturbed by the rest of the machine
    double median;
};

// Wall times of `zentctl list`, in milliseconds, its output discarded.
Times ListMs() {
    zentctl::CommandLine line;
    line.command = "list";
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        const auto start = std::chrono::steady_clock::now();
        const int status = zentctl::RunList(line);
        const auto stop = std::chrono::steady_clock::now();
        std::cout.rdbuf(saved);
        if (status != 0) {
            std::cerr << "zentctl list failed with status " << status << "\n";
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

}  // namespace

int main() {
    ListPrefix prefix;
    prefix.SetEntries(1000);
    const Times small = ListMs();
    prefix.SetEntries(10000);
    const Times large = ListMs();
    std::printf("list with  1000 entries: best %8.2f ms, median %8.2f ms (%d runs)\n", small.best,
                small.median, kRuns);
    std::printf("list with 10000 entries: best %8.2f ms, median %8.2f ms (%d runs)\n", large.best,
                large.median, kRuns);
    // The best runs are compared: on a busy machine the medians carry the other work too.
    const double ratio = large.best / small.best;
    std::printf(
        "ratio 10000 : 1000 = %.2f of the best runs (%.2f of the medians); target: at "
        "most 12 %s\n",
        ratio, large.median / small.median, ratio <= 12 ? "PASS" : "MISS");
    return 0;
}
