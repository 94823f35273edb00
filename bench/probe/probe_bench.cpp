// One ZENTIsMyType call of the TESSA plug-in that answers yes from the private type value,
// and the same GET done with Net-SNMP's library from session open to close, against the
// same loopback snmpd; prints both and their ratio (ours / theirs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/probe/netsnmp_session_get.h"
#include "bench/support/settled_settings.h"
#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"
#include "tests/support/agent_peers.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr const char* kAgentAddress = "127.0.0.40";
constexpr const char* kPrivateOid = "1.3.6.1.4.1.59081.2.18.22.1.2.1.0";

ZENTIsMyTypeProc g_probe = nullptr;

void BM_ZENTIsMyType(benchmark::State& state) {
    ServerProbeInfo info{};
    std::strcpy(info.szServerName, kAgentAddress);
    std::strcpy(info.szGetCommunity, "public");
    std::strcpy(info.szSetCommunity, "private");
    for (auto _ : state) {
        if (g_probe(&info) != ZENT_YES) {
            state.SkipWithError("the plug-in did not answer yes");
            break;
        }
    }
}

void BM_NetSnmpSessionGet(benchmark::State& state) {
    std::string value;
    for (auto _ : state) {
        if (!probebench::netsnmp_session_get(kAgentAddress, "public", kPrivateOid, &value) ||
            value != "4") {
            state.SkipWithError("Net-SNMP got no \"4\"");
            break;
        }
    }
}

BENCHMARK(BM_ZENTIsMyType)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_NetSnmpSessionGet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Keeps the mean time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // A console environment as the plug-in meets it in the console: WIN.INI naming the
    // console INI file, which the settings are read from on every call.
    zent_test::TempPrefix prefix;
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n[SNMP Setup]\n");
    std::string why;
    bool denied = false;
    if (!zent_test::AgentPortAvailable(kAgentAddress, &why, &denied)) {
        std::fprintf(stderr, "probe_bench: %s\n", why.c_str());
        return 1;
    }
    zent_test::NetSnmpAgent agent;
    if (!agent.Start(kAgentAddress, {std::string("override ") + kPrivateOid + " octet_str \"4\""},
                     &why)) {
        std::fprintf(stderr, "probe_bench: %s\n", why.c_str());
        return 1;
    }
    const HMODULE plugin = ZentLoadHostLibrary(ZENT_TESSA_PLUGIN);
    const FARPROC proc = plugin != nullptr ? GetProcAddress(plugin, "ZENTIsMyType") : nullptr;
    if (proc == nullptr) {
        std::fprintf(stderr, "probe_bench: cannot load %s\n", ZENT_TESSA_PLUGIN);
        return 1;
    }
    g_probe = reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
    benchsupport::wait_until_settings_are_old();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times_["BM_ZENTIsMyType/min_time:2.000"];
    const double theirs = reporter.times_["BM_NetSnmpSessionGet/min_time:2.000"];
    if (ours > 0 && theirs > 0) {
        std::printf(
            "yes from the private value: ZENTIsMyType %.1f us, Net-SNMP session open + GET + "
            "close %.1f us, ratio %.2fx (target <= 1.00x)\n",
            ours, theirs, ours / theirs);
    }
    FreeLibrary(plugin);
    agent.Stop();
    return 0;
}
