/*
 * Measures contenders in shuffled turns and keeps an average cost per call for each round. Run
 * puts a Reading before and after each contender's batch of calls, adds the differences to the
 * round's sums and, once the round is complete, appends one CallCost per contender to costs_.
 * Figures and Above read costs_, so they have nothing to work on until Run has finished a round.
 * The free functions wrap Run and Above and print the outcome on standard output.
 */
#include "bench/support/interleaved.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>

#include "bench/support/thread_cpu.h"

namespace benchsupport {

namespace {

// The clocks a turn is measured by; the thread's CPU clock is exact, while the kernel
// tells its user part by sampling, which evens out over a round.
struct Reading {
    Reading() {
        wall = std::chrono::duration<double, std::micro>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
        timespec cpuClock{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuClock);
        // Both fields are brought to microseconds: 2 s and 500000 ns give 2 * 1e6 + 500000 / 1e3 =
        // 2000500.
        cpu = static_cast<double>(cpuClock.tv_sec) * 1e6 +
              static_cast<double>(cpuClock.tv_nsec) / 1e3;
        user = thread_cpu_now().userUs;
    }
    double wall;
    double cpu;
    double user;
};

}  // namespace

bool InterleavedRounds::Run(const std::vector<Contender>& contenders, int rounds, int turns,
                            std::string* why) {
    const std::size_t n = contenders.size();
    // Only this list of indexes is shuffled; sums and calls stay in the order of contenders, so
    // index i means the same contender in all three.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffler(20261217u);  // the same orders in every run
    for (int round = 0; round < rounds; ++round) {
        std::vector<CallCost> sums(n);
        std::vector<long> calls(n, 0);
        for (int turn = 0; turn < turns; ++turn) {
            // A new order every turn: the one that runs after another finds the caches as
            // that one left them, so none may always follow the same one.
            std::shuffle(order.begin(), order.end(), shuffler);
            for (const std::size_t i : order) {
                const Contender& contender = contenders[i];
                const Reading before;
                for (int call = 0; call < contender.callsPerTurn; ++call) {
                    if (!contender.call()) {
                        if (why != nullptr)
                            *why = contender.name + " failed";
                        // Leaving here drops the sums of the unfinished round for every contender,
                        // so with distinct names their lists in costs_ stay equally long and entry
                        // k of each still comes from the same round.
                        return false;
                    }
                }
                const Reading after;
                sums[i].wall += after.wall - before.wall;
                sums[i].cpu += after.cpu - before.cpu;
                sums[i].user += after.user - before.user;
                calls[i] += contender.callsPerTurn;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            // With 20 turns of 5 calls, a sum of 400 us becomes 400 / 100 = 4 us per call. When no
            // call was made, dividing by 1 records 0 instead of NaN.
            const double count = calls[i] > 0 ? static_cast<double>(calls[i]) : 1.0;
            CallCost perCall = sums[i];
            perCall.wall /= count;
            perCall.cpu /= count;
            perCall.user /= count;
            // Appending means that a second Run on the same object adds its rounds to the earlier
            // ones.
            costs_[contenders[i].name].push_back(perCall);
        }
    }
    return true;
}

std::vector<double> InterleavedRounds::Figures(const std::string& name,
                                               double CallCost::*measure) const {
    std::vector<double> figures;
    const auto found = costs_.find(name);
    if (found == costs_.end())
        return figures;
    for (const CallCost& cost : found->second)
        figures.push_back(cost.*measure);
    return figures;
}

AboveFloor InterleavedRounds::Above(double CallCost::*measure, const std::string& a,
                                    const std::string& b, const std::string& floor) const {
    return AboveFloorOf(Figures(a, measure), Figures(b, measure), Figures(floor, measure));
}

bool RunCallsInTurn(InterleavedRounds& turns, const std::vector<Contender>& contenders, int rounds,
                    int turnsPerRound, const char* each) {
    std::string why;
    if (!turns.Run(contenders, rounds, turnsPerRound, &why)) {
        std::printf("calls in turn: %s\n", why.c_str());
        return false;
    }
    std::printf("calls in turn, %s, %d turns in each of %d rounds:\n", each, turnsPerRound, rounds);
    return true;
}

void PrintAboveFloorInTurn(const InterleavedRounds& turns, const char* what,
                           double CallCost::*measure, double scale, double target) {
    const std::string line = std::string(what) + ", calls in turn";
    // The three names are looked up as keys of costs_, so the contenders given to Run must be
    // spelled exactly like this; another spelling yields an empty list of figures.
    PrintAboveFloor(line.c_str(), turns.Above(measure, "ours", "Net-SNMP", "floor"), scale, "us",
                    target);
}

}  // namespace benchsupport
