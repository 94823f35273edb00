// Work run in a child process with a time limit per step: how it ended, and what it sent
// back before that.
#include "platform/win32/module_trial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using How = ZentTrialEnd::How;
using std::chrono::milliseconds;

// An address in the first page, which is never mapped: a store there is a real fault, and
// not the null store a sanitizer build would report and exit on before it happened.
int* volatile nowhere = reinterpret_cast<int*>(16);
volatile bool released = false;

TEST(ModuleTrialTest, SaysHowTheWorkEndedAndKeepsWhatItSent) {
    struct Case {
        const char* what;
        std::function<void(ZentTrialReport&)> work;
        How how;
        int code;
        std::vector<std::string> records;
    } cases[] = {
        {"returns",
         [](ZentTrialReport& r) {
             r.Send("loaded");
             r.Send("");
             r.Send("answered 0");
         },
         How::kFinished,
         0,
         {"loaded", "", "answered 0"}},
        {"writes where nothing is mapped",
         [](ZentTrialReport& r) {
             r.Send("calling");
             *nowhere = 1;
         },
         How::kSignalled,
         SIGSEGV,
         {"calling"}},
        {"aborts", [](ZentTrialReport&) { std::abort(); }, How::kSignalled, SIGABRT, {}},
        {"exits with success before it is done",
         [](ZentTrialReport& r) {
             r.Send("loading");
             std::exit(0);
         },
         How::kExited,
         0,
         {"loading"}},
        {"exits with a status", [](ZentTrialReport&) { std::_Exit(3); }, How::kExited, 3, {}},
        {"never returns",
         [](ZentTrialReport& r) {
             r.Send("calling");
             while (!released) {
             }
         },
         How::kTimedOut,
         0,
         {"calling"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const ZentTrialEnd end = ZentRunTrial(c.work, 300);
        EXPECT_EQ(end.how, c.how);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.records, c.records);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "it ended";
    }
}

// Each record starts the limit afresh: work that reports progress may take longer in all
// than the limit, and a step that takes too long is stopped after the records before it.
TEST(ModuleTrialTest, TheLimitCountsFromTheLastRecord) {
    const ZentTrialEnd steady = ZentRunTrial(
        [](ZentTrialReport& r) {
            for (int step = 0; step < 6; ++step) {
                std::this_thread::sleep_for(milliseconds(100));
                r.Send(std::to_string(step));
            }
        },
        400);
    EXPECT_EQ(steady.how, How::kFinished);
    EXPECT_EQ(steady.records, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));

    const ZentTrialEnd stalled = ZentRunTrial(
        [](ZentTrialReport& r) {
            r.Send("first");
            std::this_thread::sleep_for(std::chrono::seconds(20));
            r.Send("late");
        },
        200);
    EXPECT_EQ(stalled.how, How::kTimedOut);
    EXPECT_EQ(stalled.records, std::vector<std::string>{"first"});
}

// What comes back is bounded in count and size.
TEST(ModuleTrialTest, RecordsAreBounded) {
    const ZentTrialEnd end = ZentRunTrial(
        [](ZentTrialReport& r) {
            r.Send(std::string(kZentTrialMaxRecordBytes + 10, 'x'));
            for (std::size_t n = 0; n < 2 * kZentTrialMaxRecords; ++n) {
                r.Send(std::to_string(n));
            }
        },
        5000);
    EXPECT_EQ(end.how, How::kFinished);
    ASSERT_EQ(end.records.size(), kZentTrialMaxRecords);
    EXPECT_EQ(end.records[0], std::string(kZentTrialMaxRecordBytes, 'x'));
    EXPECT_EQ(end.records[1], "0");
}

TEST(ModuleTrialTest, NamesSignals) {
    EXPECT_EQ(ZentSignalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(ZentSignalDescription(SIGSEGV), "Segmentation fault");
    EXPECT_EQ(ZentSignalName(SIGBUS), "SIGBUS");
    EXPECT_EQ(ZentSignalName(200), "signal 200");
    EXPECT_EQ(ZentSignalDescription(200), "signal 200");
}

}  // namespace
