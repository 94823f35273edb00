// Several threads arming and dropping timers at once, as concurrent probes do: each wait of
// the request engine creates a timer, cancels it and stops the service when nothing else
// uses it. A thread that finds the service idle must never make another thread's create
// fail.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nms/timer/timer.h"

namespace {

LONG Ignore(HWND, UINT, LONG, DWORD, DWORD_PTR) {
    return 0;
}

TEST(TimerThreadsTest, CreatesSucceedWhileOtherThreadsStopTheIdleService) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::atomic<int> failedCreates{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                const LONG handle = nms_timer_create(nullptr, 0, 60000, &Ignore, 0, 0);
                if (handle == 0) {
                    ++failedCreates;
                    continue;
                }
                nms_timer_cancel(handle);
                nms_timer_stop_if_idle();
            }
            nms_timer_stop_if_idle();
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failedCreates.load(), 0);
}

}  // namespace
