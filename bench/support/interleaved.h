// Calls in turn: the contenders of a side-by-side benchmark (ours, Net-SNMP's, the floor)
// measured a few calls at a time, one contender after another, instead of one benchmark
// for seconds and then the next. On a shared host whose speed drifts over seconds, the
// benchmarks of one round can run at speeds further apart than the few microseconds a
// library adds above the floor; taking turns call by call puts every contender through the
// same spells, so what each adds above the floor stands out of the drift.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_run.h"

namespace benchsupport {

struct Contender {
    std::string name;
    std::function<bool()> call;  // one unit of work; false when it failed
    int callsPerTurn = 1;        // how many calls a turn makes (short calls take several)
};

// What one call of a contender cost on average in one round, in microseconds.
struct CallCost {
    double wall = 0;
    double cpu = 0;   // the calling thread's, user and system together
    double user = 0;  // the part of cpu the kernel counted as user time
};

class InterleavedRounds {
  public:
    // Runs `rounds` rounds of `turns` turns. In a turn every contender makes its calls, in
    // an order shuffled anew for every turn, so that no contender always runs after the same
    // one. False, with the failed contender's name in *why, when a call fails; the rounds
    // finished before then are kept.
    bool Run(const std::vector<Contender>& contenders, int rounds, int turns, std::string* why);

    // The rounds' figures of one measure of a contender, e.g. Figures("BM_X", &CallCost::wall);
    // empty when it did not run.
    std::vector<double> Figures(const std::string& name, double CallCost::*measure) const;

    // What a and b add above `floor`, round by round, for one measure.
    AboveFloor Above(double CallCost::*measure, const std::string& a, const std::string& b,
                     const std::string& floor) const;

  private:
    std::map<std::string, std::vector<CallCost>> costs_;  // per contender, one per round
};

// The calls in turn of a side-by-side benchmark whose contenders are named "ours",
// "Net-SNMP" and "floor": runs them, and says on standard output how they were run
// ("calls in turn, <each>, N turns in each of M rounds:") or why they could not be. False
// when a call failed.
bool RunCallsInTurn(InterleavedRounds& turns, const std::vector<Contender>& contenders, int rounds,
                    int turnsPerRound, const char* each);

// One line of what ours and Net-SNMP's add above the floor in the calls in turn, for
// `measure`, as PrintAboveFloor prints it; `what` is followed by ", calls in turn".
void PrintAboveFloorInTurn(const InterleavedRounds& turns, const char* what,
                           double CallCost::*measure, double scale, double target);

}  // namespace benchsupport
