// One ORVIK probe call (ZENTIsMyType: the whole walk of a 1,000-row table of three columns,
// N + 1 exchanges) against the same table read with Net-SNMP's library using SNMPv1
// GETNEXT, both against the same loopback snmpd; prints the ratio (ours / theirs) and the
// time per exchange of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/orvik/netsnmp_table.h"
#include "bench/support/settled_settings.h"
#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"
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
int g_exchanges = 0;

void Put(char* slot, std::size_t width, const std::string& text) {
    std::memset(slot, 0, width);
    std::memcpy(slot, text.data(), std::min(width - 1, text.size()));
}

void BM_OrvikProbe(benchmark::State& state) {
    ServerProbeInfo info{};
    info.Oid = 1;
    Put(info.szServerName, sizeof info.szServerName, kAgentAddress);
    Put(info.szSetCommunity, sizeof info.szSetCommunity, "private");
    Put(info.szGetCommunity, sizeof info.szGetCommunity, "public");
    for (auto _ : state) {
        if (g_probe(&info) != 0) {
            state.SkipWithError("the probe did not answer yes");
            break;
        }
    }
}

void BM_NetSnmpTable(benchmark::State& state) {
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 8000000, 1);
    if (session == nullptr) {
        state.SkipWithError("cannot open a Net-SNMP session");
        return;
    }
    const std::vector<std::string> columns = {
        std::string(kTable) + ".1.1", std::string(kTable) + ".1.2", std::string(kTable) + ".1.3"};
    for (auto _ : state) {
        if (orvikbench::netsnmp_read_table(session, columns, &g_exchanges) != kRows) {
            state.SkipWithError("the table read did not give every row");
            break;
        }
    }
    benchsupport::netsnmp_session_close(session);
}

BENCHMARK(BM_OrvikProbe)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_NetSnmpTable)->Unit(benchmark::kMillisecond)->MinTime(5.0);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    zent_test::TempPrefix prefix;
    // A console INI with the raw-mode setting, read while values are made into text, and a
    // drive g: for the probe's trace.
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=.\\DATABASE\n[SNMP Setup]\nSNMP RAW_MODE=0\n");
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    prefix.MakeDir("gdrive/Quillmark");

    std::string why;
    bool denied = false;
    if (!zent_test::AgentPortAvailable(kAgentAddress, &why, &denied)) {
        std::fprintf(stderr, "orvik_bench: %s\n", why.c_str());
        return 1;
    }
    zent_test::NetSnmpAgent agent;
    if (!agent.Start(kAgentAddress, TableConfig(), &why)) {
        std::fprintf(stderr, "orvik_bench: %s\n", why.c_str());
        return 1;
    }
    HMODULE plugin = ZentLoadHostLibrary(ZENT_ORVIK_PLUGIN);
    if (plugin == nullptr) {
        std::fprintf(stderr, "orvik_bench: cannot load %s\n", ZENT_ORVIK_PLUGIN);
        return 1;
    }
    g_probe = reinterpret_cast<ZENTIsMyTypeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(plugin, "ZENTIsMyType")));

    benchsupport::wait_until_settings_are_old();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times_["BM_OrvikProbe"];
    const double theirs = reporter.times_["BM_NetSnmpTable"];
    const int exchanges = g_exchanges > 0 ? g_exchanges : kRows + 1;
    if (ours > 0 && theirs > 0) {
        std::printf(
            "1,000-row walk: ORVIK probe %.2f ms, Net-SNMP %.2f ms, ratio %.2fx "
            "(target <= 0.90x)\n",
            ours, theirs, ours / theirs);
        std::printf(
            "per exchange (%d exchanges): ours %.1f us, Net-SNMP %.1f us, "
            "difference %+.1f us\n",
            exchanges, ours * 1000 / exchanges, theirs * 1000 / exchanges,
            (ours - theirs) * 1000 / exchanges);
    }
    FreeLibrary(plugin);
    agent.Stop();
    return 0;
}
