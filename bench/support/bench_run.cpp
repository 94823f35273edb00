/*
 * Runs the named benchmarks in rounds and compares two of them by the median of their ratios.
 * RunBenchmarks hands each run to the RatioReporter, which files its figures under the measure and
 * the function's name in order of arrival. The ratio functions then pair the lists by position, so
 * they are of use only after the rounds have run. AboveFloorOf does the same after taking a floor
 * benchmark's figure from both sides.
 */
#include "bench/support/bench_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/support/settled_settings.h"

namespace benchsupport {

bool StartAgent(const char* program, const char* address,
                const std::vector<std::string>& extraConfig, zent_test::NetSnmpAgent& agent) {
    std::string why;
    bool denied = false;
    // The port is checked first, and the agent is started only if that succeeds; either failure
    // ends in the same message.
    if (!zent_test::AgentPortAvailable(address, &why, &denied) ||
        !agent.Start(address, extraConfig, &why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return false;
    }
    return true;
}

ZENTIsMyTypeProc LoadProbe(const char* program, const char* path, HMODULE* module) {
    *module = ZentLoadHostLibrary(path);
    // On success the caller holds the module and must keep it loaded for as long as it calls the
    // returned pointer. On failure the module is freed and *module is null, so there is nothing to
    // release.
    const FARPROC proc = *module != nullptr ? GetProcAddress(*module, "ZENTIsMyType") : nullptr;
    if (proc == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s\n", program, path);
        if (*module != nullptr) {
            FreeLibrary(*module);
            *module = nullptr;
        }
        return nullptr;
    }
    // FARPROC stands for any procedure; the export's real signature is known here.
    return reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates such as a mean over repetitions would add entries that are not runs, and a
        // failed run has no usable time.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // The function's name leaves out the arguments, so runs of one function with different
        // arguments share a list.
        const std::string& name = run.run_name.function_name;
        figures_[kReal][name].push_back(run.GetAdjustedRealTime());
        figures_[kCpu][name].push_back(run.GetAdjustedCPUTime());
        for (const auto& [counter, value] : run.counters)
            figures_[counter][name].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

const std::vector<double>& RatioReporter::Find(const std::string& measure,
                                               const std::string& name) const {
    // Static, so that the reference returned for an unknown measure or name stays valid after the
    // call.
    static const std::vector<double> none;
    const auto figures = figures_.find(measure);
    if (figures == figures_.end())
        return none;
    const auto found = figures->second.find(name);
    return found != figures->second.end() ? found->second : none;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 2, 3} gives 2.5, and an empty list
// gives 0, which callers cannot tell from a real zero.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<double> RatioReporter::Ratios(const std::string& measure, const std::string& a,
                                          const std::string& b) const {
    const std::vector<double>& ours = Find(measure, a);
    const std::vector<double>& theirs = Find(measure, b);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        // A figure of zero on either side drops the pair: it would give a division by zero or a
        // ratio of zero that pulls the median down.
        if (ours[i] > 0 && theirs[i] > 0)
            ratios.push_back(ours[i] / theirs[i]);
    }
    return ratios;
}

double RatioReporter::Ratio(const std::string& a, const std::string& b) const {
    return Median(Ratios(kReal, a, b));
}

double RatioReporter::CpuRatio(const std::string& a, const std::string& b) const {
    return Median(Ratios(kCpu, a, b));
}

AboveFloor AboveFloorOf(const std::vector<double>& ours, const std::vector<double>& theirs,
                        const std::vector<double>& floors) {
    std::vector<double> oursAbove;
    std::vector<double> theirsAbove;
    std::vector<double> ratios;
    // Stops at the shortest list. For ours 30, theirs 40 and a floor of 20, the amounts above are
    // 10 and 20 and the ratio is 0.5, where the plain ratio would be 0.75.
    for (std::size_t i = 0; i < ours.size() && i < theirs.size() && i < floors.size(); ++i) {
        oursAbove.push_back(ours[i] - floors[i]);
        theirsAbove.push_back(theirs[i] - floors[i]);
        // A round in which Net-SNMP did not rise above the floor has no meaningful ratio.
        if (theirs[i] > floors[i])
            ratios.push_back((ours[i] - floors[i]) / (theirs[i] - floors[i]));
    }
    AboveFloor above;
    above.ours = Median(oursAbove);
    above.theirs = Median(theirsAbove);
    above.ratio = Median(ratios);
    // Counts only the rounds that gave a ratio, so it may be 0 while the two medians are not.
    above.rounds = static_cast<int>(ratios.size());
    return above;
}

AboveFloor RatioReporter::Above(const std::string& measure, const std::string& a,
                                const std::string& b, const std::string& floor) const {
    return AboveFloorOf(Find(measure, a), Find(measure, b), Find(measure, floor));
}

std::string RatioReporter::RoundRatios(const std::string& a, const std::string& b) const {
    std::string text;
    for (double ratio : Ratios(kReal, a, b)) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.2f", text.empty() ? "" : " ", ratio);
        text += figure;
    }
    return text;
}

void PrintAboveFloor(const char* what, const AboveFloor& above, double scale, const char* unit,
                     double target) {
    // Without a ratio the median is 0, which would pass any positive target, so this case is
    // printed without a verdict.
    if (above.rounds == 0) {
        std::printf(
            "above the floor, %s: ours %.1f %s, Net-SNMP %.1f %s, no round with "
            "Net-SNMP above the floor\n",
            what, above.ours * scale, unit, above.theirs * scale, unit);
        return;
    }
    std::printf(
        "above the floor, %s: ours %.1f %s, Net-SNMP %.1f %s, ratio %.2fx "
        "(target <= %.2fx) %s\n",
        what, above.ours * scale, unit, above.theirs * scale, unit, above.ratio, target,
        above.ratio <= target ? "PASS" : "MISS");
}

namespace {

constexpr int kDefaultRounds = 7;

bool HasFilter(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // 18 is the length of the flag's name, so the form with =value matches as well.
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Removes every argument that starts with the flag by moving the others down in argv, and returns
// the text after it. The flag is passed with its equals sign: "--rounds=" takes "3" from
// --rounds=3. When it is given twice the last one wins; when it is absent the result is empty.
std::string TakeFlag(int* argc, char** argv, std::string_view flag) {
    std::string value;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::string_view(argv[i]).substr(0, flag.size()) == flag) {
            value = argv[i] + flag.size();
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    return value;
}

int TakeRounds(int* argc, char** argv) {
    // atoi gives 0 for an empty or non-numeric text, so a missing, malformed or negative count
    // falls back to the default.
    const int n = std::atoi(TakeFlag(argc, argv, "--rounds=").c_str());
    return n > 0 ? n : kDefaultRounds;
}

// Returns the number of rounds run, or 0 when the command line has a filter: the filter's choice
// is then run once, and `names` is not used.
int RunBenchmarks(int* argc, char** argv, RatioReporter& reporter,
                  const std::vector<std::string>& names) {
    wait_until_settings_are_old();
    const int rounds = TakeRounds(argc, argv);
    // Looked for before Initialize, which takes the flags it knows out of argv.
    const bool filtered = HasFilter(*argc, argv);
    benchmark::Initialize(argc, argv);
    if (filtered) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        return 0;
    }
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d of %d\n", round, rounds);
        // Each round runs every name once before the next begins, so a slow spell of the machine
        // is spread over the names. The pattern's end keeps a name from matching longer ones:
        // "Get" runs Get and Get/8 but not GetNext.
        for (const std::string& name : names)
            benchmark::RunSpecifiedBenchmarks(&reporter, "^" + name + "(/|$)");
    }
    return rounds;
}

}  // namespace benchsupport
