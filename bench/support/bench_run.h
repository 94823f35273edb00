// What the side-by-side benchmarks share around their measured loops: a real snmpd on a
// loopback address, a probe plug-in's export, and a reporter that keeps each benchmark's
// time for the ratio they print.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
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

// Keeps the mean real and CPU time per iteration of each benchmark, by function name (e.g.
// "BM_EngineGet"), while reporting as the console reporter does.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Real and CPU time per iteration; 0 when the benchmark did not run.
    double Time(const std::string& name) const { return Find(times_, name); }
    double CpuTime(const std::string& name) const { return Find(cpu_, name); }

  private:
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        auto found = times.find(name);
        return found != times.end() ? found->second : 0;
    }

    std::map<std::string, double> times_;
    std::map<std::string, double> cpu_;
};

// Waits until the settings files are as old as a console's, then runs the benchmarks that
// the command line selects, reporting to `reporter`.
void RunBenchmarks(int* argc, char** argv, RatioReporter& reporter);

}  // namespace benchsupport
