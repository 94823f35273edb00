// What the side-by-side benchmarks share around their measured loops: a real snmpd on a
// loopback address, a probe plug-in's export, and a reporter that keeps each benchmark's
// time for the ratio they print.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"
#include "tests/support/agent_peers.h"

namespace benchsupport {

// Starts snmpd on address:161 with the extra configuration lines. On failure says why on
// standard error, after `program: `, and returns false.
bool StartAgent(const char* program, const char* address,
                const std::vector<std::string>& extraConfig, zent_test::NetSnmpAgent& agent);

// Loads a probe plug-in by host path and finds its ZENTIsMyType. On failure says so on
// standard error, after `program: `, and returns null (and *module null).
ZENTIsMyTypeProc LoadProbe(const char* program, const char* path, HMODULE* module);

// The median of the figures; 0 when there are none.
double Median(std::vector<double> values);

// What two contenders add above a floor measured in the same rounds (a - floor, b - floor):
// the medians over the rounds of each, and the median of the rounds' ratios
// (a - floor) / (b - floor), taken only over rounds where b is above the floor.
struct AboveFloor {
    double ours = 0;
    double theirs = 0;
    double ratio = 0;
    int rounds = 0;  // rounds that gave a ratio
};
AboveFloor AboveFloorOf(const std::vector<double>& ours, const std::vector<double>& theirs,
                        const std::vector<double>& floors);

// Keeps the real and CPU time per iteration of each benchmark, by function name (e.g.
// "BM_EngineGet"), and its user-defined counters (e.g. "user_us"), one figure per round,
// while reporting as the console reporter does.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // What a figure measures: the real time, the CPU time, or a counter by its name.
    static constexpr const char* kReal = "real";
    static constexpr const char* kCpu = "cpu";

    void ReportRuns(const std::vector<Run>& runs) override;

    // Median over the rounds of the real and CPU time per iteration; 0 when the benchmark
    // did not run.
    double Time(const std::string& name) const { return Median(Find(kReal, name)); }
    double CpuTime(const std::string& name) const { return Median(Find(kCpu, name)); }
    // Median over the rounds of the measure (kReal, kCpu or a counter name).
    double Figure(const std::string& measure, const std::string& name) const {
        return Median(Find(measure, name));
    }

    // Median over the rounds of a's real (or CPU) time divided by b's in the same round; 0
    // when either did not run. Benchmarks side by side in one round ran moments apart, so
    // their ratio is steadier than the ratio of two medians on a machine whose speed
    // drifts.
    double Ratio(const std::string& a, const std::string& b) const;
    double CpuRatio(const std::string& a, const std::string& b) const;

    // What a and b add above the floor benchmark in the same round, for `measure` (see
    // AboveFloorOf).
    AboveFloor Above(const std::string& measure, const std::string& a, const std::string& b,
                     const std::string& floor) const;

    // The rounds' ratios, as "0.97 1.01 0.99", for the summary lines.
    std::string RoundRatios(const std::string& a, const std::string& b) const;

  private:
    using Figures = std::map<std::string, std::vector<double>>;
    const std::vector<double>& Find(const std::string& measure, const std::string& name) const;
    std::vector<double> Ratios(const std::string& measure, const std::string& a,
                               const std::string& b) const;

    std::map<std::string, Figures> figures_;  // by measure, then by benchmark
};

// Prints one line of what ours and theirs add above the floor, in `unit` (scaled by
// `scale` from the reporter's figures) with the ratio against `target`, e.g.
//   "above the floor, wall per exchange: ours 3.1 us, Net-SNMP 6.6 us, ratio 0.47x
//    (target <= 0.50x) PASS"
void PrintAboveFloor(const char* what, const AboveFloor& above, double scale, const char* unit,
                     double target);

// Takes every argument that starts with `flag` (e.g. "--rounds=") out of the arguments and
// returns what follows the flag in the last one; "" when there is none.
std::string TakeFlag(int* argc, char** argv, std::string_view flag);

// Takes --rounds=N out of the arguments; 7 when absent or not a count.
int TakeRounds(int* argc, char** argv);

// Waits until the settings files are as old as a console's, then runs the benchmarks in
// `names` in rounds (--rounds=N, default 7): each round runs every one of them once, in
// order, so that a slower or faster spell of the machine touches all of them alike. Given
// --benchmark_filter, runs what the filter selects, once. Returns the number of rounds run
// (0 for a filtered run).
int RunBenchmarks(int* argc, char** argv, RatioReporter& reporter,
                  const std::vector<std::string>& names);

}  // namespace benchsupport
