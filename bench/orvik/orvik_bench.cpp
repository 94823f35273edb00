// One ORVIK probe call (ZENTIsMyType: the whole walk of a 1,000-row table of three columns,
// N + 1 exchanges) against the same table read with Net-SNMP's library using SNMPv1
// GETNEXT, both against the same loopback snmpd; prints the ratio (ours / theirs), the
// time per exchange of each, what each adds per exchange above the floor (a bare socket
// sending the same requests, encoded beforehand) in wall and user time, and the
// allocations and instructions per exchange of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/orvik/netsnmp_table.h"
#include "bench/support/allocation_count.h"
#include "bench/support/bare_exchange.h"
#include "bench/support/bench_run.h"
#include "bench/support/instruction_count.h"
#include "bench/support/interleaved.h"
#include "bench/support/thread_cpu.h"
#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"
#include "snmplib/coder/snmp_pdu.h"
#include "tests/support/agent_peers.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr const char* kAgentAddress = "127.0.0.45";
constexpr const char* kTable = "1.3.6.1.4.1.59081.2.18.22.1.2.10";
constexpr int kRows = 1000;

// snmpd serves the table through override lines: a name, the product in one row, and a
// six-byte binary column (formatted as hex pairs, after a look at the raw-mode setting).
std::vector<std::string> TableConfig() {
    std::vector<std::string> lines;
    for (int column = 1; column <= 3; ++column) {
        for (int row = 1; row <= kRows; ++row) {
            const std::string name =
                std::string(kTable) + ".1." + std::to_string(column) + "." + std::to_string(row);
            std::string value;
            if (column == 1) {
                value = "octet_str \"server " + std::to_string(row) + "\"";
            } else if (column == 2) {
                value = row == kRows / 2 ? "octet_str \"Korvex ORVIK\"" : "octet_str \"Other\"";
            } else {
                char hex[32];
                std::snprintf(hex, sizeof hex, "octet_str 0x00a0c9%06x", row);
                value = hex;
            }
            lines.push_back("override " + name + " " + value);
        }
    }
    return lines;
}

ZENTIsMyTypeProc g_probe = nullptr;
// Another build of the plug-in (--other_plugin=PATH), measured in turn with this one: for
// telling what a change to the library bought, on a machine too noisy for two runs.
ZENTIsMyTypeProc g_otherProbe = nullptr;
int g_exchanges = 0;

// Allocations and instructions of a measured loop, per iteration, as the counters
// "allocs" and "instr" (the latter only where the processor's counter is available).
class LoopCounts {
  public:
    LoopCounts() : allocations_(benchsupport::allocations_now()), instructions_(counter_.Now()) {}

    void Report(benchmark::State& state) const {
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
        if (benchsupport::allocations_counted()) {
            state.counters["allocs"] =
                static_cast<double>(benchsupport::allocations_now() - allocations_) / n;
        }
        if (counter_.Available())
            state.counters["instr"] = static_cast<double>(counter_.Now() - instructions_) / n;
    }

  private:
    benchsupport::InstructionCounter counter_;
    std::uint64_t allocations_;
    std::uint64_t instructions_;
};

void Put(char* slot, std::size_t width, const std::string& text) {
    std::memset(slot, 0, width);
    std::memcpy(slot, text.data(), std::min(width - 1, text.size()));
}

ServerProbeInfo ProbeInfo() {
    ServerProbeInfo info{};
    info.Oid = 1;
    Put(info.szServerName, sizeof info.szServerName, kAgentAddress);
    Put(info.szSetCommunity, sizeof info.szSetCommunity, "private");
    Put(info.szGetCommunity, sizeof info.szGetCommunity, "public");
    return info;
}

std::vector<std::string> Columns() {
    return {std::string(kTable) + ".1.1", std::string(kTable) + ".1.2",
            std::string(kTable) + ".1.3"};
}

// The walk's N + 1 GETNEXT requests, encoded once.
std::vector<std::vector<std::uint8_t>> WalkRequests() {
    std::vector<std::vector<std::uint8_t>> requests;
    for (int row = 0; row <= kRows; ++row) {
        std::vector<std::string> names;
        for (int column = 1; column <= 3; ++column) {
            std::string name = std::string(kTable) + ".1." + std::to_string(column);
            if (row > 0)
                name += "." + std::to_string(row);
            names.push_back(name);
        }
        requests.push_back(benchsupport::EncodeRequest(SNMP_PDU_GETNEXT, names, "public"));
    }
    return requests;
}

void BM_OrvikProbe(benchmark::State& state) {
    ServerProbeInfo info = ProbeInfo();
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    const LoopCounts counts;
    for (auto _ : state) {
        if (g_probe(&info) != 0) {
            state.SkipWithError("the probe did not answer yes");
            break;
        }
    }
    counts.Report(state);
    benchsupport::report_thread_cpu(state, cpu);
}

void BM_NetSnmpTable(benchmark::State& state) {
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 8000000, 1);
    if (session == nullptr) {
        state.SkipWithError("cannot open a Net-SNMP session");
        return;
    }
    const std::vector<std::string> columns = Columns();
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    const LoopCounts counts;
    for (auto _ : state) {
        if (orvikbench::netsnmp_read_table(session, columns, &g_exchanges) != kRows) {
            state.SkipWithError("the table read did not give every row");
            break;
        }
    }
    counts.Report(state);
    benchsupport::report_thread_cpu(state, cpu);
    benchsupport::netsnmp_session_close(session);
}

// The floor: the walk's N + 1 GETNEXT requests, encoded before the timing starts, each sent
// once its predecessor's answer came, the answers received unread.
void BM_BareWalk(benchmark::State& state) {
    benchsupport::RunBareExchanges(state, kAgentAddress, WalkRequests(), 8000,
                                   benchsupport::BareSocket::kKept);
}

// The three walks again, a walk of each in turn, round after round: what each adds above
// the floor, measured without the drift of the machine between benchmarks.
void PrintCallsInTurn(int rounds, int exchanges) {
    constexpr int kTurns = 20;
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 8000000, 1);
    benchsupport::BareExchange bare(kAgentAddress);
    const std::vector<std::vector<std::uint8_t>> requests = WalkRequests();
    if (session == nullptr || !bare.Open()) {
        std::printf("calls in turn: cannot open a Net-SNMP session or a socket\n");
        if (session != nullptr)
            benchsupport::netsnmp_session_close(session);
        return;
    }
    ServerProbeInfo info = ProbeInfo();
    const std::vector<std::string> columns = Columns();
    int netsnmpExchanges = 0;
    std::vector<benchsupport::Contender> contenders = {
        {"ours", [&info] { return g_probe(&info) == 0; }},
        {"Net-SNMP",
         [&] {
             return orvikbench::netsnmp_read_table(session, columns, &netsnmpExchanges) == kRows;
         }},
        {"floor", [&] { return bare.ExchangeAll(requests, 8000); }},
    };
    if (g_otherProbe != nullptr)
        contenders.push_back({"other", [&info] { return g_otherProbe(&info) == 0; }});
    benchsupport::InterleavedRounds turns;
    const bool ran =
        benchsupport::RunCallsInTurn(turns, contenders, rounds, kTurns, "a walk of each");
    benchsupport::netsnmp_session_close(session);
    if (!ran)
        return;
    using benchsupport::CallCost;
    const double perExchange = 1.0 / exchanges;
    benchsupport::PrintAboveFloorInTurn(turns, "wall per exchange", &CallCost::wall, perExchange,
                                        0.5);
    benchsupport::PrintAboveFloorInTurn(turns, "user CPU per exchange", &CallCost::user,
                                        perExchange, 0.5);
    benchsupport::PrintAboveFloorInTurn(turns, "CPU per exchange", &CallCost::cpu, perExchange,
                                        0.5);
    if (g_otherProbe != nullptr) {
        for (const auto& [what, measure] :
             {std::pair{"wall", &CallCost::wall}, std::pair{"CPU", &CallCost::cpu}}) {
            const benchsupport::AboveFloor above = turns.Above(measure, "ours", "other", "floor");
            std::printf(
                "the other plug-in, %s per exchange above the floor: this %.2f us, other %.2f "
                "us, ratio %.3fx\n",
                what, above.ours * perExchange, above.theirs * perExchange, above.ratio);
        }
    }
}

BENCHMARK(BM_OrvikProbe)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NetSnmpTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    zent_test::TempPrefix prefix;
    // A console INI with the raw-mode setting, read while values are made into text, and a
    // drive g: for the probe's trace.
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=.\\DATABASE\n[SNMP Setup]\nSNMP RAW_MODE=0\n");
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    prefix.MakeDir("gdrive/Quillmark");

    zent_test::NetSnmpAgent agent;
    if (!benchsupport::StartAgent("orvik_bench", kAgentAddress, TableConfig(), agent)) {
        return 1;
    }
    HMODULE plugin = nullptr;
    g_probe = benchsupport::LoadProbe("orvik_bench", ZENT_ORVIK_PLUGIN, &plugin);
    if (g_probe == nullptr) {
        return 1;
    }
    HMODULE otherPlugin = nullptr;
    if (const std::string other = benchsupport::TakeFlag(&argc, argv, "--other_plugin=");
        !other.empty()) {
        g_otherProbe = benchsupport::LoadProbe("orvik_bench", other.c_str(), &otherPlugin);
        if (g_otherProbe == nullptr) {
            return 1;
        }
    }

    if (g_otherProbe != nullptr) {
        // A comparison of two builds: the calls in turn alone.
        PrintCallsInTurn(benchsupport::TakeRounds(&argc, argv), kRows + 1);
        FreeLibrary(otherPlugin);
        FreeLibrary(plugin);
        agent.Stop();
        return 0;
    }
    benchsupport::RatioReporter reporter;
    const int rounds = benchsupport::RunBenchmarks(
        &argc, argv, reporter, {"BM_OrvikProbe", "BM_NetSnmpTable", "BM_BareWalk"});
    const double ours = reporter.Time("BM_OrvikProbe");
    const double theirs = reporter.Time("BM_NetSnmpTable");
    const int exchanges = g_exchanges > 0 ? g_exchanges : kRows + 1;
    if (ours > 0 && theirs > 0) {
        std::printf(
            "1,000-row walk: ORVIK probe %.2f ms, Net-SNMP %.2f ms, ratio %.2fx "
            "(target <= 0.90x); rounds %s\n",
            ours, theirs, reporter.Ratio("BM_OrvikProbe", "BM_NetSnmpTable"),
            reporter.RoundRatios("BM_OrvikProbe", "BM_NetSnmpTable").c_str());
        std::printf(
            "per exchange (%d exchanges): ours %.1f us, Net-SNMP %.1f us, "
            "difference %+.1f us\n",
            exchanges, ours * 1000 / exchanges, theirs * 1000 / exchanges,
            (ours - theirs) * 1000 / exchanges);
    }
    const double bare = reporter.Time("BM_BareWalk");
    if (bare > 0 && theirs > 0) {
        std::printf(
            "floor, the same requests encoded beforehand on a bare socket: %.2f ms (%.2fx "
            "Net-SNMP), %.1f us per exchange\n",
            bare, reporter.Ratio("BM_BareWalk", "BM_NetSnmpTable"), bare * 1000 / exchanges);
    }
    using Reporter = benchsupport::RatioReporter;
    const double perExchange = 1.0 / exchanges;
    if (bare > 0 && ours > 0 && theirs > 0) {
        // Wall figures are in milliseconds per walk, user time in microseconds per walk.
        benchsupport::PrintAboveFloor(
            "wall per exchange",
            reporter.Above(Reporter::kReal, "BM_OrvikProbe", "BM_NetSnmpTable", "BM_BareWalk"),
            1000 * perExchange, "us", 0.5);
        benchsupport::PrintAboveFloor(
            "user CPU per exchange",
            reporter.Above("user_us", "BM_OrvikProbe", "BM_NetSnmpTable", "BM_BareWalk"),
            perExchange, "us", 0.5);
        std::printf("(wall figures move with the load of the machine; user CPU is steadier)\n");
    }
    if (rounds > 0)
        PrintCallsInTurn(rounds, exchanges);
    if (benchsupport::allocations_counted()) {
        std::printf("allocations per exchange: ours %.1f, Net-SNMP %.1f\n",
                    reporter.Figure("allocs", "BM_OrvikProbe") * perExchange,
                    reporter.Figure("allocs", "BM_NetSnmpTable") * perExchange);
    } else {
        std::printf("allocations per exchange: not counted in a sanitized build\n");
    }
    const benchsupport::InstructionCounter instructions;
    if (instructions.Available()) {
        std::printf("user-space instructions per exchange: ours %.0f, Net-SNMP %.0f\n",
                    reporter.Figure("instr", "BM_OrvikProbe") * perExchange,
                    reporter.Figure("instr", "BM_NetSnmpTable") * perExchange);
    } else {
        std::printf("instructions per exchange: not measured, %s\n", instructions.Why().c_str());
    }
    FreeLibrary(plugin);
    agent.Stop();
    return 0;
}
