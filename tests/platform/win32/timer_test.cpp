// Timers of the message queue, driven by a tick count the test sets, and once by the
// real clock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/message.h"
#include "platform/win32/module.h"
#include "platform/win32/tick.h"
#include "platform/win32/timer.h"

namespace {

struct TimerCall {
    HWND window;
    UINT message;
    UINT_PTR id;
    DWORD time;
};
std::vector<TimerCall> g_calls;
std::vector<MSG> g_windowMessages;

void CALLBACK RecordingTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    g_calls.push_back({window, message, id, time});
}

LRESULT CALLBACK RecordingWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_windowMessages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    return 0;
}

// Reads and dispatches everything that is due now; returns how many messages there were.
int Pump() {
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

class TimerTest : public ::testing::Test {
  protected:
    static constexpr DWORD kStart = 1000000;
    void SetUp() override {
        g_calls.clear();
        g_windowMessages.clear();
        ZentFreezeTickCount(kStart);
        window_ = ZentCreateWindow(&RecordingWndProc);
    }
    void TearDown() override {
        DestroyWindow(window_);
        ZentThawTickCount();
    }
    HWND window_ = nullptr;
};

TEST_F(TimerTest, WindowTimerPostsWmTimerWhenDueAndThenEveryElapse) {
    ASSERT_EQ(SetTimer(window_, 7, 100, nullptr), 7u);
    ZentAdvanceTickCount(99);
    EXPECT_EQ(Pump(), 0);
    ZentAdvanceTickCount(1);
    EXPECT_EQ(Pump(), 1);
    ASSERT_EQ(g_windowMessages.size(), 1u);
    EXPECT_EQ(g_windowMessages[0].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(g_windowMessages[0].wParam, 7u);
    EXPECT_EQ(g_windowMessages[0].lParam, 0);
    // Reading late gives one message, not one per missed period.
    ZentAdvanceTickCount(1000);
    EXPECT_EQ(Pump(), 1);
    ZentAdvanceTickCount(99);
    EXPECT_EQ(Pump(), 0);
    ZentAdvanceTickCount(1);
    EXPECT_EQ(Pump(), 1);
    EXPECT_TRUE(KillTimer(window_, 7));
    EXPECT_FALSE(KillTimer(window_, 7));
    ZentAdvanceTickCount(1000);
    EXPECT_EQ(Pump(), 0);
}

// A thread that takes each tick a little late (a wait that looks at its queue between
// blocking slices) still gets its ticks on the period's own schedule: lateness does not
// add up from one period to the next.
TEST_F(TimerTest, ATickTakenLateDoesNotPushTheNextOneBack) {
    ASSERT_EQ(SetTimer(window_, 9, 500, nullptr), 9u);
    for (int period = 1; period <= 4; ++period) {
        SCOPED_TRACE(period);
        ZentAdvanceTickCount(period == 1 ? 580 : 500);  // due at 500 * period, taken 80 late
        EXPECT_EQ(Pump(), 1);
    }
    // Taken at 2080; the fifth tick is due at 2500, not at 2080 + 500.
    ZentAdvanceTickCount(419);
    EXPECT_EQ(Pump(), 0);
    ZentAdvanceTickCount(1);
    EXPECT_EQ(Pump(), 1);
    EXPECT_TRUE(KillTimer(window_, 9));
}

TEST_F(TimerTest, DispatchCallsTheTimerProcedureWithTheFourArguments) {
    const UINT_PTR id = SetTimer(nullptr, 0, 50, &RecordingTimerProc);
    ASSERT_NE(id, 0u);
    ZentAdvanceTickCount(60);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&RecordingTimerProc));
    DispatchMessageA(&msg);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].window, nullptr);
    EXPECT_EQ(g_calls[0].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(g_calls[0].id, id);
    EXPECT_EQ(g_calls[0].time, kStart + 60);
    KillTimer(nullptr, id);
}

TEST_F(TimerTest, ThreadTimersGetFreshIdentifiersAndAKnownOneIsReplaced) {
    const UINT_PTR first = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
    const UINT_PTR second = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Re-setting a known identifier keeps it and restarts its period.
    ZentAdvanceTickCount(80);
    EXPECT_EQ(SetTimer(nullptr, first, 100, &RecordingTimerProc), first);
    ZentAdvanceTickCount(20);
    Pump();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, second);
    // An unknown identifier is not taken over: a new one comes back.
    const UINT_PTR third = SetTimer(nullptr, 9999, 100, &RecordingTimerProc);
    EXPECT_NE(third, 9999u);
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_TRUE(KillTimer(nullptr, third));
}

TEST_F(TimerTest, PostedMessagesComeBeforeTimersAndNoRemoveKeepsTheTimerDue) {
    SetTimer(window_, 1, 10, nullptr);
    ZentAdvanceTickCount(10);
    PostMessageA(window_, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, TimerMessagesOfAKilledTimerOrForgedOnesNeverCallTheValue) {
    const UINT_PTR id = SetTimer(nullptr, 0, 10, &RecordingTimerProc);
    ZentAdvanceTickCount(10);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    KillTimer(nullptr, id);
    DispatchMessageA(&msg);
    EXPECT_TRUE(g_calls.empty());

    // A posted WM_TIMER carrying a value in lParam reaches the window as a plain message.
    PostMessageA(window_, WM_TIMER, 5, 0x1234);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    ASSERT_EQ(g_windowMessages.size(), 1u);
    EXPECT_EQ(g_windowMessages[0].wParam, 5u);
    EXPECT_EQ(g_windowMessages[0].lParam, 0x1234);
}

TEST_F(TimerTest, TimersOfADestroyedWindowDieWithIt) {
    HWND window = ZentCreateWindow(&RecordingWndProc);
    ASSERT_NE(SetTimer(window, 3, 10, nullptr), 0u);
    DestroyWindow(window);
    EXPECT_EQ(SetTimer(window, 3, 10, nullptr), 0u);
    ZentAdvanceTickCount(100);
    EXPECT_EQ(Pump(), 0);
    EXPECT_FALSE(KillTimer(window, 3));
}

TEST_F(TimerTest, DueTimesSurviveTheWrapOfTheTickCount) {
    ZentFreezeTickCount(0xFFFFFF00u);
    SetTimer(window_, 1, 0x200, nullptr);
    ZentAdvanceTickCount(0x1FF);  // now 0x000000FF: past the wrap, one short of due
    EXPECT_EQ(Pump(), 0);
    ZentAdvanceTickCount(1);
    EXPECT_EQ(Pump(), 1);
}

TEST_F(TimerTest, ElapseBelowTheMinimumIsRaisedToIt) {
    SetTimer(window_, 1, 0, nullptr);
    ZentAdvanceTickCount(USER_TIMER_MINIMUM - 1);
    EXPECT_EQ(Pump(), 0);
    ZentAdvanceTickCount(1);
    EXPECT_EQ(Pump(), 1);
}

TEST(RealClockTimerTest, GetMessageWaitsForATimerOnTheRealClock) {
    g_calls.clear();
    const DWORD start = GetTickCount();
    const UINT_PTR id = SetTimer(nullptr, 0, 30, &RecordingTimerProc);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    DispatchMessageA(&msg);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_GE(g_calls[0].time - start, 30u);
    KillTimer(nullptr, id);
}

TEST_F(TimerTest, ThreadTimerIdentifiersAreUniqueInTheProcess) {
    // Two fresh threads each make their first timer: the identifiers differ.
    UINT_PTR first = 0;
    UINT_PTR second = 0;
    std::thread([&] {
        first = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
        KillTimer(nullptr, first);
    }).join();
    std::thread([&] {
        second = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
        KillTimer(nullptr, second);
    }).join();
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);

    // Killing another thread's identifier kills nothing here.
    const UINT_PTR mine = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
    UINT_PTR theirs = 0;
    BOOL killedMineElsewhere = TRUE;
    std::thread([&] {
        theirs = SetTimer(nullptr, 0, 100, &RecordingTimerProc);
        killedMineElsewhere = KillTimer(nullptr, mine);
        KillTimer(nullptr, theirs);
    }).join();
    EXPECT_FALSE(killedMineElsewhere);
    EXPECT_FALSE(KillTimer(nullptr, theirs));
    ZentAdvanceTickCount(100);
    EXPECT_EQ(Pump(), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, mine);
    EXPECT_TRUE(KillTimer(nullptr, mine));
}

TEST_F(TimerTest, ATimerWhoseProcedureWasUnloadedIsKilledNotCalled) {
    HMODULE module = ZentLoadHostLibrary(ZENT_CODE_MODULE);
    ASSERT_NE(module, nullptr);
    auto proc = reinterpret_cast<TIMERPROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "ZentCodeModuleTimerProc")));
    auto calls = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "ZentCodeModuleTimerCalls")));
    ASSERT_NE(proc, nullptr);
    ASSERT_NE(calls, nullptr);
    const UINT_PTR id = SetTimer(nullptr, 0, 100, proc);
    ZentAdvanceTickCount(100);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(calls(), 1);

    ASSERT_TRUE(FreeLibrary(module));
    ZentAdvanceTickCount(100);
    EXPECT_EQ(Pump(), 1);  // the timer message comes once more, and nothing is called
    EXPECT_FALSE(KillTimer(nullptr, id)) << "dispatching it killed the timer";
    ZentAdvanceTickCount(1000);
    EXPECT_EQ(Pump(), 0);
}

}  // namespace
