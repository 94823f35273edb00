// One GET round trip to the same loopback snmpd, through our engine and through Net-SNMP's
// synchronous API, side by side; prints the ratio of the two (ours / theirs), and what each
// adds to the calling thread's CPU time above the floor (the same GET on a bare socket).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/engine/netsnmp_get.h"
#include "bench/support/bare_exchange.h"
#include "bench/support/bench_run.h"
#include "bench/support/thread_cpu.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "tests/support/agent_peers.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr const char* kAgentAddress = "127.0.0.20";
constexpr const char* kOid = "1.3.6.1.2.1.1.5.0";

void Answered(LONG status, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response, DWORD_PTR user) {
    if (response != nullptr)
        snmp_pdu_free(response);
    if (status == NMS_SNMP_OK)
        ++*reinterpret_cast<int*>(user);
}

void BM_EngineGet(benchmark::State& state) {
    SnmpEndpoint endpoint{};
    endpoint.mode = SNMP_MODE_BLOCKING;
    endpoint.kind = SNMP_ENDPOINT_UDP;
    endpoint.startup = 1;
    if (nms_snmp_open(&endpoint) != NMS_SNMP_OK) {
        state.SkipWithError("cannot open an endpoint");
        return;
    }
    char community[] = "public";
    SnmpTarget target{};
    target.address = inet_addr(kAgentAddress);
    target.timeout = 2;
    target.retries = 1;
    target.communityKind = 2;
    target.community = reinterpret_cast<BYTE*>(community);
    target.communityLength = 6;
    int answers = 0;
    SnmpCallback callback{&Answered, reinterpret_cast<DWORD_PTR>(&answers)};
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    for (auto _ : state) {
        SnmpPdu* request = nullptr;
        nms_snmp_make_request(SNMP_PDU_GET, nullptr, &request);
        nms_snmp_add_var(request, kOid, nullptr);
        LONG status = nms_snmp_request(&endpoint, &target, request, &callback);
        nms_snmp_free_pdu(request);
        if (status != NMS_SNMP_OK) {
            state.SkipWithError(("request failed with " + std::to_string(status)).c_str());
            break;
        }
    }
    benchsupport::report_thread_cpu(state, cpu);
    nms_snmp_close(&endpoint);
    WSACleanup();
    state.counters["answers"] = answers;
}

void BM_NetSnmpGet(benchmark::State& state) {
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 2000000, 1);
    if (session == nullptr) {
        state.SkipWithError("cannot open a Net-SNMP session");
        return;
    }
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    for (auto _ : state) {
        if (!enginebench::netsnmp_get(session, kOid))
            state.SkipWithError("no answer");
    }
    benchsupport::report_thread_cpu(state, cpu);
    benchsupport::netsnmp_session_close(session);
}

// The same GET, encoded once by our coder, sent and answered on a bare socket: the floor.
void BM_BareExchange(benchmark::State& state) {
    benchsupport::RunBareExchanges(state, kAgentAddress,
                                   {benchsupport::EncodeRequest(SNMP_PDU_GET, {kOid}, "public")},
                                   2000, benchsupport::BareSocket::kKept);
}

BENCHMARK(BM_EngineGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_NetSnmpGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BareExchange)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

const char* Verdict(bool met) {
    return met ? "PASS" : "MISS";
}

}  // namespace

int main(int argc, char** argv) {
    zent_test::TempPrefix prefix;
    zent_test::NetSnmpAgent agent;
    if (!benchsupport::StartAgent("engine_bench", kAgentAddress, {}, agent)) {
        return 1;
    }
    benchsupport::RatioReporter reporter;
    benchsupport::RunBenchmarks(&argc, argv, reporter,
                                {"BM_EngineGet", "BM_NetSnmpGet", "BM_BareExchange"});
    const double ours = reporter.Time("BM_EngineGet");
    const double theirs = reporter.Time("BM_NetSnmpGet");
    const double oursCpu = reporter.CpuTime("BM_EngineGet");
    const double theirsCpu = reporter.CpuTime("BM_NetSnmpGet");
    if (ours > 0 && theirs > 0 && oursCpu > 0 && theirsCpu > 0) {
        const double wallRatio = reporter.Ratio("BM_EngineGet", "BM_NetSnmpGet");
        const double cpuRatio = reporter.CpuRatio("BM_EngineGet", "BM_NetSnmpGet");
        std::printf(
            "GET round trip, wall time: engine %.1f us, Net-SNMP %.1f us, ratio %.2fx "
            "(target <= 0.90x) %s; rounds %s\n",
            ours, theirs, wallRatio, Verdict(wallRatio <= 0.90),
            reporter.RoundRatios("BM_EngineGet", "BM_NetSnmpGet").c_str());
        std::printf(
            "GET round trip, CPU time of the calling thread: engine %.1f us, Net-SNMP "
            "%.1f us, ratio %.2fx (target <= 0.50x) %s\n",
            oursCpu, theirsCpu, cpuRatio, Verdict(cpuRatio <= 0.50));
    }
    const double bare = reporter.Time("BM_BareExchange");
    const double bareCpu = reporter.CpuTime("BM_BareExchange");
    if (bare > 0 && bareCpu > 0 && theirs > 0 && theirsCpu > 0) {
        std::printf(
            "floor, a bare socket sending bytes encoded once: wall %.1f us (%.2fx Net-SNMP), "
            "CPU %.1f us (%.2fx Net-SNMP)\n",
            bare, reporter.Ratio("BM_BareExchange", "BM_NetSnmpGet"), bareCpu,
            reporter.CpuRatio("BM_BareExchange", "BM_NetSnmpGet"));
    }
    if (bareCpu > 0 && oursCpu > 0 && theirsCpu > 0) {
        benchsupport::PrintAboveFloor(
            "CPU of the calling thread",
            reporter.Above(benchsupport::RatioReporter::kCpu, "BM_EngineGet", "BM_NetSnmpGet",
                           "BM_BareExchange"),
            1.0, "us", 0.5);
        benchsupport::PrintAboveFloor(
            "wall (moves with the load of the machine)",
            reporter.Above(benchsupport::RatioReporter::kReal, "BM_EngineGet", "BM_NetSnmpGet",
                           "BM_BareExchange"),
            1.0, "us", 0.5);
    }
    agent.Stop();
    return 0;
}
