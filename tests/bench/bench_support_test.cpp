// The arithmetic and the running order behind the side-by-side benchmarks' figures: what
// each contender adds above the floor, the median of the rounds, the calls in turn, and
// the flags the benchmarks take out of their arguments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_run.h"
#include "bench/support/interleaved.h"

namespace {

using benchsupport::AboveFloor;
using benchsupport::AboveFloorOf;
using benchsupport::CallCost;
using benchsupport::Contender;
using benchsupport::InterleavedRounds;
using benchsupport::Median;

TEST(BenchMedianTest, MiddleFigureOrMeanOfTheTwoMiddleOnes) {
    const struct {
        std::vector<double> figures;
        double median;
    } cases[] = {
        {{}, 0}, {{3}, 3}, {{5, 1, 3}, 3}, {{4, 1, 3, 2}, 2.5}, {{-1, 7}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.figures));
        EXPECT_DOUBLE_EQ(Median(c.figures), c.median);
    }
}

TEST(AboveFloorTest, EachRoundIsTakenAgainstItsOwnFloor) {
    const struct {
        const char* what;
        std::vector<double> ours, theirs, floors;
        double oursAbove, theirsAbove, ratio;
        int rounds;
    } cases[] = {
        // The ratio is the median of the rounds' ratios (0.1, 5, 0.2), not the ratio of the
        // medians (4 / 10).
        {"median of ratios", {11, 30, 14}, {20, 22, 30}, {10, 20, 10}, 4, 10, 0.2, 3},
        // A round where Net-SNMP did not rise above the floor gives no ratio, but its
        // figures still count in the medians above the floor.
        {"Net-SNMP at the floor", {15, 12}, {10, 20}, {10, 10}, 3.5, 5, 0.2, 1},
        {"ours below the floor", {9, 9, 9}, {20, 20, 20}, {10, 10, 10}, -1, 10, -0.1, 3},
        // Only rounds that all three ran are compared.
        {"uneven rounds", {12, 14, 99}, {20, 30}, {10, 10, 10}, 3, 15, 0.2, 2},
        {"no rounds", {}, {}, {}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AboveFloor above = AboveFloorOf(c.ours, c.theirs, c.floors);
        EXPECT_DOUBLE_EQ(above.ours, c.oursAbove);
        EXPECT_DOUBLE_EQ(above.theirs, c.theirsAbove);
        EXPECT_DOUBLE_EQ(above.ratio, c.ratio);
        EXPECT_EQ(above.rounds, c.rounds);
    }
}

// Arguments as main() receives them, from literals.
struct Arguments {
    explicit Arguments(std::vector<std::string> given) : texts(std::move(given)) {
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        count = static_cast<int>(pointers.size());
    }
    std::vector<std::string> Left() const {
        return std::vector<std::string>(pointers.begin(), pointers.begin() + count);
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int count = 0;
};

TEST(BenchFlagTest, EveryMatchingArgumentIsTakenAndTheLastOneCounts) {
    Arguments args({"bench", "--rounds=3", "--benchmark_filter=BM_X", "--rounds=5", "extra"});
    EXPECT_EQ(benchsupport::TakeFlag(&args.count, args.pointers.data(), "--rounds="), "5");
    EXPECT_EQ(args.Left(), (std::vector<std::string>{"bench", "--benchmark_filter=BM_X", "extra"}));

    Arguments none({"bench", "--benchmark_filter=BM_X"});
    EXPECT_EQ(benchsupport::TakeFlag(&none.count, none.pointers.data(), "--other_plugin="), "");
    EXPECT_EQ(none.Left(), (std::vector<std::string>{"bench", "--benchmark_filter=BM_X"}));
}

TEST(BenchFlagTest, RoundsFallBackToSevenUnlessACountIsGiven) {
    const std::map<std::string, int> cases = {
        {"--rounds=4", 4},    {"--rounds=0", 7}, {"--rounds=-2", 7},
        {"--rounds=many", 7}, {"--rounds=", 7},  {"--other=4", 7},
    };
    for (const auto& [flag, rounds] : cases) {
        SCOPED_TRACE(flag);
        Arguments args({"bench", flag});
        EXPECT_EQ(benchsupport::TakeRounds(&args.count, args.pointers.data()), rounds);
        EXPECT_EQ(args.count, flag.rfind("--rounds=", 0) == 0 ? 1 : 2);
    }
}

// Contenders that write their letter into a shared log at every call.
std::vector<Contender> LoggingContenders(std::string* log, int failAfter = -1) {
    auto logged = [log, failAfter](char letter) {
        return [log, failAfter, letter] {
            if (failAfter >= 0 && static_cast<int>(log->size()) >= failAfter) {
                return false;
            }
            log->push_back(letter);
            return true;
        };
    };
    return {{"A", logged('A'), 1}, {"B", logged('B'), 2}, {"C", logged('C'), 1}};
}

TEST(InterleavedRoundsTest, EveryTurnMakesEachContendersCallsInANewOrder) {
    std::string log;
    InterleavedRounds turns;
    constexpr int kRounds = 2;
    constexpr int kTurns = 30;
    std::string why;
    ASSERT_TRUE(turns.Run(LoggingContenders(&log), kRounds, kTurns, &why)) << why;

    constexpr std::size_t kCallsPerTurn = 4;  // A once, B twice, C once
    ASSERT_EQ(log.size(), kRounds * kTurns * kCallsPerTurn);
    std::map<std::string, int> orders;
    std::map<char, std::map<char, int>> after;  // letter -> the letter run just before it
    for (std::size_t at = 0; at < log.size(); at += kCallsPerTurn) {
        std::string turn = log.substr(at, kCallsPerTurn);
        SCOPED_TRACE(turn);
        const std::size_t b = turn.find("BB");
        ASSERT_NE(b, std::string::npos) << "a contender's calls of a turn run together";
        turn.erase(b, 1);
        ASSERT_EQ(turn.size(), 3u);
        EXPECT_NE(turn.find('A'), std::string::npos);
        EXPECT_NE(turn.find('C'), std::string::npos);
        ++orders[turn];
        for (std::size_t i = 1; i < turn.size(); ++i) {
            ++after[turn[i]][turn[i - 1]];
        }
    }
    // Every order of the three comes up, and none always runs after the same one.
    EXPECT_EQ(orders.size(), 6u);
    for (char letter : {'A', 'B', 'C'}) {
        EXPECT_EQ(after[letter].size(), 2u) << letter;
    }

    for (const char* name : {"A", "B", "C"}) {
        const std::vector<double> walls = turns.Figures(name, &CallCost::wall);
        ASSERT_EQ(walls.size(), static_cast<std::size_t>(kRounds)) << name;
        for (double wall : walls) {
            EXPECT_GE(wall, 0) << name;
        }
    }
    EXPECT_TRUE(turns.Figures("D", &CallCost::wall).empty());
}

TEST(InterleavedRoundsTest, AFailedCallEndsTheRunAndKeepsTheRoundsFinishedBefore) {
    std::string log;
    InterleavedRounds turns;
    constexpr int kTurns = 10;
    // The first round makes 40 calls; the run fails five calls into the second.
    std::string why;
    EXPECT_FALSE(turns.Run(LoggingContenders(&log, 45), 3, kTurns, &why));
    EXPECT_TRUE(why == "A failed" || why == "B failed" || why == "C failed") << why;
    for (const char* name : {"A", "B", "C"}) {
        EXPECT_EQ(turns.Figures(name, &CallCost::cpu).size(), 1u) << name;
    }
}

}  // namespace
