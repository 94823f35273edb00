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
#include "bench/support/interleaved.h"
#include "bench/support/thread_cpu.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "tests/support/agent_peers.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr const char* kAgentAddress = "127.0.0.20";
constexpr const char* kOid = "1.3.6.1.2.1.1.5.0";

// Owns the response and frees it whatever the status is. `user` carries the address of the
// getter's answer count, which rises only for a successful status.
void Answered(LONG status, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response, DWORD_PTR user) {
    if (response != nullptr)
        snmp_pdu_free(response);
    if (status == NMS_SNMP_OK)
        ++*reinterpret_cast<int*>(user);
}

// Our engine's side: a blocking UDP endpoint and a target at the agent, kept for every GET.
class EngineGetter {
  public:
    EngineGetter() {
        endpoint_.mode = SNMP_MODE_BLOCKING;
        endpoint_.kind = SNMP_ENDPOINT_UDP;
        endpoint_.startup = 1;
        open_ = nms_snmp_open(&endpoint_) == NMS_SNMP_OK;
        target_.address = inet_addr(kAgentAddress);
        target_.timeout = 2;
        target_.retries = 1;
        target_.communityKind = 2;
        // The target holds a pointer to the getter's own array, so the text lasts as long as the
        // target. The length 6 leaves out the terminating zero of the 7-byte array.
        target_.community = reinterpret_cast<BYTE*>(community_);
        target_.communityLength = 6;
    }
    ~EngineGetter() {
        if (open_) {
            // The endpoint is closed before WSACleanup, since the last cleanup ends the use of
            // Winsock's sockets. Neither runs when opening failed.
            nms_snmp_close(&endpoint_);
            WSACleanup();
        }
    }
    // Copying is ruled out because `target_` points to `community_` and `callback_` to `answers_`:
    // a copy would still refer to the first object's members.
    EngineGetter(const EngineGetter&) = delete;
    EngineGetter& operator=(const EngineGetter&) = delete;

    bool Open() const { return open_; }
    int Answers() const { return answers_; }

    // One GET, made, sent and answered; the request's status.
    LONG Get() {
        // The request belongs to this method and is freed after the call whatever its status; the
        // response is freed separately, in Answered.
        SnmpPdu* request = nullptr;
        nms_snmp_make_request(SNMP_PDU_GET, nullptr, &request);
        nms_snmp_add_var(request, kOid, nullptr);
        const LONG status = nms_snmp_request(&endpoint_, &target_, request, &callback_);
        nms_snmp_free_pdu(request);
        return status;
    }

  private:
    SnmpEndpoint endpoint_{};
    SnmpTarget target_{};
    char community_[7] = "public";
    int answers_ = 0;
    SnmpCallback callback_{&Answered, reinterpret_cast<DWORD_PTR>(&answers_)};
    bool open_ = false;
};

void BM_EngineGet(benchmark::State& state) {
    EngineGetter getter;
    if (!getter.Open()) {
        state.SkipWithError("cannot open an endpoint");
        return;
    }
    // Read after the endpoint is open, so that setup does not count towards the CPU time per GET.
    const benchsupport::ThreadCpu cpu = benchsupport::thread_cpu_now();
    for (auto _ : state) {
        const LONG status = getter.Get();
        if (status != NMS_SNMP_OK) {
            state.SkipWithError(("request failed with " + std::to_string(status)).c_str());
            break;
        }
    }
    benchsupport::report_thread_cpu(state, cpu);
    // Counts the callbacks that reported success, for comparison with the iterations.
    state.counters["answers"] = getter.Answers();
}

void BM_NetSnmpGet(benchmark::State& state) {
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 2000000, 1);
    if (session == nullptr) {
        state.SkipWithError("cannot open a Net-SNMP session");
        return;
    }
    // As for the engine, the session is opened before the CPU clock is read, and the clock is
    // reported before the session closes.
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

// Keep all three in microseconds: main prints the reporter's times with the label "us".
BENCHMARK(BM_EngineGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_NetSnmpGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BareExchange)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The three again, calls of each in turn, round after round: what each adds above the floor,
// measured without the drift of the machine between benchmarks.
void PrintCallsInTurn(int rounds) {
    constexpr int kTurns = 100;
    constexpr int kCallsPerTurn = 20;
    EngineGetter getter;
    void* session = benchsupport::netsnmp_session_open(kAgentAddress, "public", 2000000, 1);
    benchsupport::BareExchange bare(kAgentAddress);
    const std::vector<std::vector<std::uint8_t>> get = {
        benchsupport::EncodeRequest(SNMP_PDU_GET, {kOid}, "public")};
    // The session can be open although the endpoint or the socket failed, and it is a plain
    // pointer, so it needs its own close on this path. The getter closes itself.
    if (!getter.Open() || session == nullptr || !bare.Open()) {
        std::printf("calls in turn: cannot open an endpoint, a Net-SNMP session or a socket\n");
        if (session != nullptr)
            benchsupport::netsnmp_session_close(session);
        return;
    }
    // Each entry makes one call and tells whether it succeeded. The lambdas refer to `getter`,
    // `bare` and `get` by reference, so those locals must outlive the turns. The floor reuses
    // bytes encoded once above, while the other two build a request in each call.
    const std::vector<benchsupport::Contender> contenders = {
        {"ours", [&getter] { return getter.Get() == NMS_SNMP_OK; }, kCallsPerTurn},
        {"Net-SNMP", [session] { return enginebench::netsnmp_get(session, kOid); }, kCallsPerTurn},
        {"floor", [&] { return bare.ExchangeAll(get, 2000); }, kCallsPerTurn},
    };
    benchsupport::InterleavedRounds turns;
    const std::string each = std::to_string(kCallsPerTurn) + " calls of each";
    const bool ran = benchsupport::RunCallsInTurn(turns, contenders, rounds, kTurns, each.c_str());
    // Closed before `ran` is tested, so a run that stopped early releases the session too. The
    // contenders still hold the pointer and must not be called after this.
    benchsupport::netsnmp_session_close(session);
    if (!ran)
        return;
    using benchsupport::CallCost;
    // The same rounds are printed twice; the pointer to member selects which cost is compared, CPU
    // here and wall time below.
    benchsupport::PrintAboveFloorInTurn(turns, "CPU of the calling thread", &CallCost::cpu, 1.0,
                                        0.5);
    benchsupport::PrintAboveFloorInTurn(turns, "wall", &CallCost::wall, 1.0, 0.5);
}

// The word is only printed: a MISS does not change the exit code, which is 1 when the agent cannot
// be started.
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
    const int rounds = benchsupport::RunBenchmarks(
        &argc, argv, reporter, {"BM_EngineGet", "BM_NetSnmpGet", "BM_BareExchange"});
    const double ours = reporter.Time("BM_EngineGet");
    const double theirs = reporter.Time("BM_NetSnmpGet");
    const double oursCpu = reporter.CpuTime("BM_EngineGet");
    const double theirsCpu = reporter.CpuTime("BM_NetSnmpGet");
    // A benchmark without a positive time, for instance one that was filtered out, leaves its
    // comparison unprinted instead of giving a ratio without meaning.
    if (ours > 0 && theirs > 0 && oursCpu > 0 && theirsCpu > 0) {
        // Lower is better, and the limits differ: a ratio of 0.75 passes the wall target of 0.90
        // but would miss the CPU target of 0.50.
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
    // Taking the floor away shows what the libraries themselves cost. With a floor of 10 us, 16 us
    // for the engine and 30 us for Net-SNMP mean 6 against 20 us added, although the plain ratio
    // is 0.53.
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
    // Has to come before agent.Stop(), because these calls need the agent's answers too.
    if (rounds > 0)
        PrintCallsInTurn(rounds);
    agent.Stop();
    return 0;
}
