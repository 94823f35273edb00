// One ZENTIsMyType call of the TESSA plug-in that answers yes from the private type value,
// and the same GET done with Net-SNMP's library from session open to close, against the
// same loopback snmpd; prints both and their ratio (ours / theirs), and what each adds
// above the floor (a bare socket opened, sending the same GET, closed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/probe/netsnmp_session_get.h"
#include "bench/support/bare_exchange.h"
#include "bench/support/bench_run.h"
#include "bench/support/interleaved.h"
#include "bench/support/thread_cpu.h"
#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"
#include "snmplib/coder/snmp_pdu.h"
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
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    for (auto _ : state) {
        if (g_probe(&info) != ZENT_YES) {
            state.SkipWithError("the plug-in did not answer yes");
            break;
        }
    }
    benchsupport::report_thread_cpu(state, cpu);
}

void BM_NetSnmpSessionGet(benchmark::State& state) {
    std::string value;
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    for (auto _ : state) {
        if (!probebench::netsnmp_session_get(kAgentAddress, "public", kPrivateOid, &value) ||
            value != "4") {
            state.SkipWithError("Net-SNMP got no \"4\"");
            break;
        }
    }
    benchsupport::report_thread_cpu(state, cpu);
}

// The floor: a fresh socket, the GET encoded once, its answer received unread, the socket
// closed.
void BM_BareOpenGetClose(benchmark::State& state) {
    benchsupport::RunBareExchanges(
        state, kAgentAddress, {benchsupport::EncodeRequest(SNMP_PDU_GET, {kPrivateOid}, "public")},
        10000, benchsupport::BareSocket::kPerIteration);
}

// The three again, calls of each in turn, round after round: what each adds above the floor,
// measured without the drift of the machine between benchmarks.
void PrintCallsInTurn(int rounds) {
    constexpr int kTurns = 100;
    constexpr int kCallsPerTurn = 20;
    ServerProbeInfo info{};
    std::strcpy(info.szServerName, kAgentAddress);
    std::strcpy(info.szGetCommunity, "public");
    std::strcpy(info.szSetCommunity, "private");
    const std::vector<std::vector<std::uint8_t>> get = {
        benchsupport::EncodeRequest(SNMP_PDU_GET, {kPrivateOid}, "public")};
    std::string value;
    const std::vector<benchsupport::Contender> contenders = {
        {"ours", [&info] { return g_probe(&info) == ZENT_YES; }, kCallsPerTurn},
        {"Net-SNMP",
         [&value] {
             return probebench::netsnmp_session_get(kAgentAddress, "public", kPrivateOid, &value) &&
                    value == "4";
         },
         kCallsPerTurn},
        {"floor",
         [&get] {
             benchsupport::BareExchange bare(kAgentAddress);
             return bare.Open() && bare.ExchangeAll(get, 10000);
         },
         kCallsPerTurn},
    };
    benchsupport::InterleavedRounds turns;
    const std::string each = std::to_string(kCallsPerTurn) + " calls of each";
    if (!benchsupport::RunCallsInTurn(turns, contenders, rounds, kTurns, each.c_str()))
        return;
    using benchsupport::CallCost;
    benchsupport::PrintAboveFloorInTurn(turns, "wall", &CallCost::wall, 1.0, 0.5);
    benchsupport::PrintAboveFloorInTurn(turns, "CPU of the calling thread", &CallCost::cpu, 1.0,
                                        0.5);
}

BENCHMARK(BM_ZENTIsMyType)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_NetSnmpSessionGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BareOpenGetClose)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // A console environment as the plug-in meets it in the console: WIN.INI naming the
    // console INI file, which the settings are read from on every call.
    zent_test::TempPrefix prefix;
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n[SNMP Setup]\n");
    zent_test::NetSnmpAgent agent;
    if (!benchsupport::StartAgent("probe_bench", kAgentAddress,
                                  {std::string("override ") + kPrivateOid + " octet_str \"4\""},
                                  agent)) {
        return 1;
    }
    HMODULE plugin = nullptr;
    g_probe = benchsupport::LoadProbe("probe_bench", ZENT_TESSA_PLUGIN, &plugin);
    if (g_probe == nullptr) {
        return 1;
    }
    benchsupport::RatioReporter reporter;
    const int rounds = benchsupport::RunBenchmarks(
        &argc, argv, reporter, {"BM_ZENTIsMyType", "BM_NetSnmpSessionGet", "BM_BareOpenGetClose"});
    const double ours = reporter.Time("BM_ZENTIsMyType");
    const double theirs = reporter.Time("BM_NetSnmpSessionGet");
    if (ours > 0 && theirs > 0) {
        std::printf(
            "yes from the private value: ZENTIsMyType %.1f us, Net-SNMP session open + GET + "
            "close %.1f us, ratio %.2fx (target <= 1.00x); rounds %s\n",
            ours, theirs, reporter.Ratio("BM_ZENTIsMyType", "BM_NetSnmpSessionGet"),
            reporter.RoundRatios("BM_ZENTIsMyType", "BM_NetSnmpSessionGet").c_str());
    }
    const double bare = reporter.Time("BM_BareOpenGetClose");
    if (bare > 0 && theirs > 0) {
        std::printf(
            "floor, a bare socket opened, sending bytes encoded once, closed: %.1f us "
            "(%.2fx Net-SNMP)\n",
            bare, reporter.Ratio("BM_BareOpenGetClose", "BM_NetSnmpSessionGet"));
    }
    if (bare > 0 && ours > 0 && theirs > 0) {
        using Reporter = benchsupport::RatioReporter;
        benchsupport::PrintAboveFloor("wall (moves with the load of the machine)",
                                      reporter.Above(Reporter::kReal, "BM_ZENTIsMyType",
                                                     "BM_NetSnmpSessionGet", "BM_BareOpenGetClose"),
                                      1.0, "us", 0.5);
        benchsupport::PrintAboveFloor("CPU of the calling thread",
                                      reporter.Above(Reporter::kCpu, "BM_ZENTIsMyType",
                                                     "BM_NetSnmpSessionGet", "BM_BareOpenGetClose"),
                                      1.0, "us", 0.5);
    }
    if (rounds > 0)
        PrintCallsInTurn(rounds);
    FreeLibrary(plugin);
    agent.Stop();
    return 0;
}
