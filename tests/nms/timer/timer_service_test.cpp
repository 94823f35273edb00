// The timer service over the real message queue, with a tick count the test sets: the
// 500 ms system timer is a real timer of the queue, and each Tick() moves the clock by
// 500 ms and pumps, so every sweep happens exactly as it would in a message loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nms/settings/nms_errors.h"
#include "nms/timer/timer.h"
#include "nms/timer/timer_map.h"
#include "platform/win32/message.h"
#include "platform/win32/tick.h"

namespace {

// Checks the timer service's handles, due times, delivery, cancellation and shutdown by recording
// what each timer delivers. A test creates timers and calls Tick; the pumped system-timer message
// triggers a sweep, which either calls a callback or posts a message to a window, and both end up
// as records in two global lists. Cancelling only marks an entry, and a later sweep removes it,
// which explains the extra ticks in many tests. The later tests let callbacks cancel, destroy or
// re-enter the service while a sweep is running.
struct Completion {
    HWND window;
    UINT message;
    LONG handle;
    DWORD tick;
    DWORD_PTR user;
};
// Global because the service takes plain function pointers, which cannot carry a fixture object.
// SetUp empties both lists before each test.
std::vector<Completion> g_callbacks;
std::vector<Completion> g_posted;

LONG RecordingCallback(HWND window, UINT message, LONG handle, DWORD tick, DWORD_PTR user) {
    g_callbacks.push_back({window, message, handle, tick, user});
    return 0;
}

// The posted message brings the handle in wParam and the user value in lParam. It has no tick
// count, so the record stores 0. Other window messages are recorded as well, which is why some
// tests clear the list first.
LRESULT CALLBACK RecordingWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_posted.push_back(
        {window, message, static_cast<LONG>(wParam), 0, static_cast<DWORD_PTR>(lParam)});
    return 0;
}

constexpr DWORD kStart = 5000000;

class TimerServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_callbacks.clear();
        g_posted.clear();
        // With the clock frozen, time passes only where a test advances it, so the due times are
        // exact.
        ZentFreezeTickCount(kStart);
    }
    void TearDown() override {
        // The service is stopped first, so the drain that follows cannot start another sweep;
        // leftover messages are then removed before the real clock returns.
        nms_timer_stop_service();
        Drain();
        ZentThawTickCount();
    }
    static void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
    // One system-timer period passes and the queue is pumped.
    static void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock has to move before the pump: the system timer's message becomes due
            // through the advance, and the drain then runs the sweep and delivers whatever it
            // posted.
            ZentAdvanceTickCount(NMS_TIMER_TICK_MS);
            Drain();
        }
    }
    static DWORD Now() { return GetTickCount(); }
};

TEST_F(TimerServiceTest, HandlesStartAtOneAndTheLowestFreeOneIsReused) {
    EXPECT_FALSE(nms_timer_service_running());
    const LONG first = nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0);
    const LONG second = nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(nms_timer_service_running());
    EXPECT_EQ(nms_timer_cancel(first), NMS_TIMER_CANCELLED);
    // Cancelled but not yet removed: the handle is still taken until the tick.
    EXPECT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), 3);
    // This sweep removes the cancelled entry, after which 1 is the lowest free handle although 2
    // and 3 are in use.
    Tick();
    EXPECT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), 1);
}

TEST_F(TimerServiceTest, UnknownHandlesAndAStoppedServiceAnswerAsDocumented) {
    // Stopped service: no table at all.
    EXPECT_EQ(nms_timer_cancel(1), NMS_TIMER_NO_SUCH_HANDLE);
    EXPECT_EQ(nms_timer_enable(1), 0);
    EXPECT_EQ(nms_timer_disable(1), 0);
    EXPECT_EQ(nms_timer_is_enabled(1), 0);
    // The calls for all timers report 1 even with no table, unlike those for a single handle,
    // which report 0.
    EXPECT_EQ(nms_timer_enable_all(), 1);
    EXPECT_EQ(nms_timer_pause_all(), 1);
    // None of the calls above may start the service as a side effect; creating a timer does that.
    EXPECT_FALSE(nms_timer_service_running());

    const LONG handle = nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0);
    // Covers zero, the first handle not in use, a negative one, the first past the limit of 4096,
    // and one too large for 16 bits.
    for (LONG unknown : {0L, handle + 1L, -1L, 4097L, 70000L}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(nms_timer_cancel(unknown), NMS_TIMER_NO_SUCH_HANDLE);
        EXPECT_EQ(nms_timer_enable(unknown), 0);
        EXPECT_EQ(nms_timer_disable(unknown), 0);
        EXPECT_EQ(nms_timer_is_enabled(unknown), 0);
        // Passing 0 to create asks for a new handle, so it is not an error there. Any other
        // unknown handle is refused with 0.
        if (unknown != 0) {
            EXPECT_EQ(nms_timer_create(nullptr, unknown, 1000, &RecordingCallback, 0, 0), 0);
        }
    }
    EXPECT_EQ(nms_timer_is_enabled(handle), 1);
    EXPECT_EQ(nms_timer_disable(handle), 1);
    EXPECT_EQ(nms_timer_is_enabled(handle), 0);
    EXPECT_EQ(nms_timer_enable(handle), 1);
    EXPECT_EQ(nms_timer_is_enabled(handle), 1);
}

TEST_F(TimerServiceTest, FiresAtTheFirstTickAtOrAfterDueAndPeriodicallyAfter) {
    const DWORD created = Now();
    const LONG handle = nms_timer_create(nullptr, 0, 1200, &RecordingCallback, 0, 0x5a5a);
    // The next period counts from the tick on which the timer fired, not from the due time it
    // missed. Counted from the due times, the second firing would be due at +2400 and come at
    // +2500 instead of +3000.
    Tick(9);  // ticks at +500 ... +4500
    ASSERT_EQ(g_callbacks.size(), 3u);
    // Due at +1200: first tick at or after it is +1500; then +2700 -> +3000; +4200 -> +4500.
    const DWORD expected[] = {created + 1500, created + 3000, created + 4500};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_callbacks[i].tick, expected[i]);
        EXPECT_EQ(g_callbacks[i].window, nullptr);
        EXPECT_EQ(g_callbacks[i].message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(g_callbacks[i].handle, handle);
        EXPECT_EQ(g_callbacks[i].user, 0x5a5au);
    }
}

TEST_F(TimerServiceTest, IntervalZeroNeverFires) {
    nms_timer_create(nullptr, 0, 0, &RecordingCallback, 0, 0);
    Tick(10);
    EXPECT_TRUE(g_callbacks.empty());
    // An interval of 0 keeps its entry in the table, and that is enough to keep the service alive.
    EXPECT_TRUE(nms_timer_service_running());
}

TEST_F(TimerServiceTest, CompletionGoesByMessageOrCallbackAsCreated) {
    HWND window = ZentCreateWindow(&RecordingWndProc);
    struct Case {
        const char* name;
        HWND window;
        TimerCallback callback;
        UINT message;
        bool posted;
        UINT expectedMessage;
    } cases[] = {
        {"window, message 0", window, nullptr, 0, true, WM_TIMER},
        {"window, message 1024", window, nullptr, 1024, true, 1024},
        {"window and callback", window, &RecordingCallback, 1024, true, WM_TIMER},
        {"callback, message ignored", nullptr, &RecordingCallback, 1024, false, WM_TIMER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also discards any messages the window received when it was created.
        g_callbacks.clear();
        g_posted.clear();
        const LONG handle = nms_timer_create(c.window, 0, 500, c.callback, c.message, 77);
        ASSERT_NE(handle, 0);
        Tick();
        const auto& seen = c.posted ? g_posted : g_callbacks;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, c.expectedMessage);
        EXPECT_EQ(seen[0].handle, handle);
        EXPECT_EQ(seen[0].user, 77u);
        // The other route must have stayed silent, so a completion delivered twice would be
        // caught.
        EXPECT_EQ(c.posted ? g_callbacks.size() : g_posted.size(), 0u);
        nms_timer_cancel(handle);
        // Lets the sweep remove the cancelled entry before the next case creates its own.
        Tick();
    }
    DestroyWindow(window);
}

TEST_F(TimerServiceTest, CancelThenRecreateBeforeTheTickKeepsTheTimer) {
    const LONG handle = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 1);
    ASSERT_EQ(nms_timer_cancel(handle), NMS_TIMER_CANCELLED);
    // Creating with the handle of a cancelled entry that is still in the table revives it with the
    // new arguments, so the pending removal must not happen and user value 2 replaces 1.
    ASSERT_EQ(nms_timer_create(nullptr, handle, 500, &RecordingCallback, 0, 2), handle);
    Tick();
    ASSERT_EQ(g_callbacks.size(), 1u);
    EXPECT_EQ(g_callbacks[0].user, 2u);
    EXPECT_EQ(nms_timer_is_enabled(handle), 1);
}

TEST_F(TimerServiceTest, CancelledTimerNeverFiresAgain) {
    const LONG handle = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 0);
    Tick();
    ASSERT_EQ(g_callbacks.size(), 1u);
    nms_timer_cancel(handle);
    Tick(3);
    EXPECT_EQ(g_callbacks.size(), 1u);
    EXPECT_EQ(nms_timer_is_enabled(handle), 0);
}

// Does the work of Tick but counts the WM_TIMER messages taken from the queue, which shows whether
// the system timer itself still exists and not just whether a callback ran.
int CountTimerMessagesOver(int periods) {
    int count = 0;
    for (int i = 0; i < periods; ++i) {
        ZentAdvanceTickCount(NMS_TIMER_TICK_MS);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            count += msg.message == WM_TIMER ? 1 : 0;
            DispatchMessageA(&msg);
        }
    }
    return count;
}

TEST_F(TimerServiceTest, TheServiceStopsAtTheFirstEmptyTickAndRestartsOnCreate) {
    const LONG handle = nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0);
    nms_timer_cancel(handle);
    Tick();  // removes the cancelled entry
    // The sweep that empties the table does not stop the service; that is left to the next one,
    // which finds no entries.
    EXPECT_TRUE(nms_timer_service_running());
    Tick();  // finds the table empty
    EXPECT_FALSE(nms_timer_service_running());
    // The system timer is gone too: the queue stays silent.
    EXPECT_EQ(CountTimerMessagesOver(4), 0);

    // The restarted service has a fresh table, so numbering begins at 1 again.
    EXPECT_EQ(nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 0), 1);
    EXPECT_TRUE(nms_timer_service_running());
    Tick();
    EXPECT_EQ(g_callbacks.size(), 1u);
}

TEST_F(TimerServiceTest, PausedOrDisabledTimersKeepTheirScheduleButStaySilent) {
    const LONG handle = nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0);
    nms_timer_pause_all();
    // Pausing suppresses delivery but due times still advance, which is why the timer is next due
    // at +3000 and not immediately after the resume.
    Tick(4);  // would have fired at +1000 and +2000
    EXPECT_TRUE(g_callbacks.empty());
    nms_timer_resume_all();
    Tick();  // +2500: next due is +3000
    EXPECT_TRUE(g_callbacks.empty());
    Tick();  // +3000
    ASSERT_EQ(g_callbacks.size(), 1u);

    nms_timer_disable_all();
    EXPECT_EQ(nms_timer_is_enabled(handle), 0);
    // The clock goes from +3000 to +5000, so the firings at +4000 and +5000 are swallowed.
    Tick(4);
    EXPECT_EQ(g_callbacks.size(), 1u);
    nms_timer_enable_all();
    // Of the ticks at +5500 and +6000 only the second is due, so exactly one completion is added.
    Tick(2);
    EXPECT_EQ(g_callbacks.size(), 2u);
}

// Its address lies in data, not code, which makes it a non-null callback pointer that must not be
// called.
int g_notCode = 0x12345;

TEST_F(TimerServiceTest, VanishedWindowOrNonExecutableCallbackCancelsTheEntry) {
    HWND window = ZentCreateWindow(&RecordingWndProc);
    const LONG byWindow = nms_timer_create(window, 0, 500, nullptr, 0, 0);
    auto bogus = reinterpret_cast<TimerCallback>(reinterpret_cast<void*>(&g_notCode));
    const LONG byBogus = nms_timer_create(nullptr, 0, 500, bogus, 0, 0);
    const LONG healthy = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 0);
    DestroyWindow(window);
    g_posted.clear();  // WM_DESTROY
    Tick();            // both fire: found dead, marked cancelled
    // The first sweep only marks the dead entry, so it still answers as enabled until the
    // following sweep removes it.
    EXPECT_EQ(nms_timer_is_enabled(byWindow), 1);
    Tick();  // removed
    EXPECT_EQ(nms_timer_is_enabled(byWindow), 0);
    EXPECT_EQ(nms_timer_is_enabled(byBogus), 0);
    EXPECT_EQ(nms_timer_cancel(byBogus), NMS_TIMER_NO_SUCH_HANDLE);
    EXPECT_EQ(nms_timer_is_enabled(healthy), 1);
    // One completion for each of the two ticks: the dead entries on either route do not disturb
    // the healthy timer in the same sweep.
    EXPECT_EQ(g_callbacks.size(), 2u);
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(TimerServiceTest, AtMost4096HandlesAndAFreedOneIsReused) {
    for (LONG expected = 1; expected <= NMS_TIMER_MAX_HANDLE; ++expected) {
        // Interval 0 keeps the 4096 entries from firing, so the test is about handles alone.
        ASSERT_EQ(nms_timer_create(nullptr, 0, 0, &RecordingCallback, 0, 0), expected);
    }
    // With every handle taken, create reports failure with 0, which is no valid handle.
    EXPECT_EQ(nms_timer_create(nullptr, 0, 0, &RecordingCallback, 0, 0), 0);
    EXPECT_EQ(nms_timer_is_enabled(4096), 1);
    nms_timer_cancel(100);
    Tick();
    // The tick removed entry 100, leaving a single gap; once it is filled the table is full again.
    EXPECT_EQ(nms_timer_create(nullptr, 0, 0, &RecordingCallback, 0, 0), 100);
    EXPECT_EQ(nms_timer_create(nullptr, 0, 0, &RecordingCallback, 0, 0), 0);
}

// A wait answered within microseconds creates and cancels a timer thousands of times
// within one tick; the cancelled entries must not use up the handles.
TEST_F(TimerServiceTest, CancelledEntriesAreReclaimedWhenHandlesRunOutBeforeATick) {
    for (LONG expected = 1; expected <= NMS_TIMER_MAX_HANDLE; ++expected) {
        ASSERT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), expected);
    }
    nms_timer_cancel(7);
    nms_timer_cancel(9);
    // No tick has passed, so both entries are still marked. When no handle is free, create takes
    // over the lowest cancelled entry: 7 first, then 9, and the third call finds none left.
    EXPECT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), 7);
    EXPECT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), 9);
    EXPECT_EQ(nms_timer_create(nullptr, 0, 1000, &RecordingCallback, 0, 0), 0);
    EXPECT_EQ(nms_timer_is_enabled(7), 1);
    // The neighbour between the two reclaimed entries was not cancelled and must be untouched.
    EXPECT_EQ(nms_timer_is_enabled(8), 1);
}

TEST_F(TimerServiceTest, DueTimesSurviveTheWrapOfTheTickCount) {
    // Replaces the start value set by SetUp. 0xFFFFFC00 + 1500 passes 2^32 and leaves 476, or
    // 0x1DC; a plain comparison would take that for a time long past and fire at the first tick.
    ZentFreezeTickCount(0xFFFFFC00u);  // 1024 ms before the wrap
    const DWORD created = Now();
    nms_timer_create(nullptr, 0, 1500, &RecordingCallback, 0, 0);
    Tick(2);  // 0xFFFFFDF4, 0xFFFFFFE8: due is 0x000001DC, past the wrap
    EXPECT_TRUE(g_callbacks.empty());
    Tick();  // 0x000001DC
    ASSERT_EQ(g_callbacks.size(), 1u);
    EXPECT_EQ(g_callbacks[0].tick, created + 1500u);
    EXPECT_EQ(g_callbacks[0].tick, 0x1DCu);
    // Three more ticks make another full period of 1500 ms, now entirely after the wrap.
    Tick(3);
    EXPECT_EQ(g_callbacks.size(), 2u);
}

TEST_F(TimerServiceTest, PeriodsBeyondHalfTheClockRangeDoNotFireAtOnce) {
    // Taken as a signed difference, a due time 0xF0000000 ms ahead looks as if it lay in the past,
    // which would make the timer fire on the first tick.
    nms_timer_create(nullptr, 0, 0xF0000000u, &RecordingCallback, 0, 0);
    Tick(4);
    EXPECT_TRUE(g_callbacks.empty());
    // Together with the ticks about 0x7FFFFFFF ms have passed, far less than 0xF0000000, and yet
    // the timer fires: so long a period is in effect shortened to about half the clock's range.
    ZentAdvanceTickCount(0x7FFFFFFFu);
    Tick();
    EXPECT_EQ(g_callbacks.size(), 1u);
}

// A callback may cancel its own timer (the engine's time-out does exactly that).
LONG CancelSelf(HWND, UINT, LONG handle, DWORD, DWORD_PTR user) {
    *reinterpret_cast<int*>(user) += 1;
    return nms_timer_cancel(handle);
}

TEST_F(TimerServiceTest, ACallbackCancellingItselfFiresOnce) {
    int fired = 0;
    const LONG handle =
        nms_timer_create(nullptr, 0, 500, &CancelSelf, 0, reinterpret_cast<DWORD_PTR>(&fired));
    // Four periods pass, so a cancellation lost when the sweep reschedules the entry would show as
    // further firings.
    Tick(4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(nms_timer_is_enabled(handle), 0);
}

// Held globally so that the callback below can destroy the timer that is calling it.
std::unique_ptr<ScopedTimer> g_scoped;
// The user value points to a counter in the test. Resetting the pointer destroys the last scoped
// timer, and with it the table the sweep is still walking.
LONG DestroyScoped(HWND, UINT, LONG, DWORD, DWORD_PTR user) {
    *reinterpret_cast<int*>(user) += 1;
    g_scoped.reset();
    return 0;
}

TEST_F(TimerServiceTest, ScopedTimerStopsTheServiceWhenTheLastOneGoes) {
    // Takes handle 1, so the scoped timers get 2 and 3. It holds no count of its own and cannot
    // keep the service alive.
    nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 0);
    {
        ScopedTimer first(nullptr, 500, &RecordingCallback, 0, 1);
        ScopedTimer second(nullptr, 500, &RecordingCallback, 0, 2);
        EXPECT_EQ(first.Handle, 2);
        EXPECT_EQ(second.Handle, 3);
    }
    // The last one took the whole table with it, the plain timer included.
    EXPECT_FALSE(nms_timer_service_running());
    EXPECT_EQ(CountTimerMessagesOver(3), 0);
    EXPECT_TRUE(g_callbacks.empty());
}

TEST_F(TimerServiceTest, ACallbackDestroyingTheLastScopedTimerDuringASweepIsSafe) {
    int destroyerRuns = 0;
    const LONG before = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 1);
    g_scoped = std::make_unique<ScopedTimer>(nullptr, 500, &DestroyScoped, 0,
                                             reinterpret_cast<DWORD_PTR>(&destroyerRuns));
    // Creation order matters: the destroyer sits at handle 2 between two ordinary timers, so the
    // test can tell what ran before and after it in the sweep.
    const LONG after = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 3);
    ASSERT_EQ(before, 1);
    ASSERT_EQ(after, 3);
    Tick();
    EXPECT_EQ(destroyerRuns, 1);
    EXPECT_EQ(g_scoped, nullptr);
    // The sweep stopped with the table: the timer after the destroyer never ran.
    ASSERT_EQ(g_callbacks.size(), 1u);
    // User value 1 belongs to the timer ahead of the destroyer; a 3 here would mean the sweep went
    // on after the table was gone.
    EXPECT_EQ(g_callbacks[0].user, 1u);
    EXPECT_FALSE(nms_timer_service_running());
    Tick(2);
    EXPECT_EQ(g_callbacks.size(), 1u);
}

// A callback that re-enters the message loop runs nested sweeps; the outer sweep must
// cope with entries removed under it.
LONG PumpInside(HWND, UINT, LONG handle, DWORD, DWORD_PTR user) {
    auto* depth = reinterpret_cast<int*>(user);
    // Only the first entry pumps; the nested call merely raises the count, which ends the
    // recursion at depth 2.
    if (++*depth == 1) {
        // The next handle belongs to an entry the outer sweep has not reached yet.
        nms_timer_cancel(handle + 1);
        // Makes the system timer due again, so the loop below starts a second sweep while the
        // first is still inside this callback.
        ZentAdvanceTickCount(NMS_TIMER_TICK_MS);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
    return 0;
}

TEST_F(TimerServiceTest, NestedSweepsFromACallbackAreSafe) {
    int depth = 0;
    const LONG outer =
        nms_timer_create(nullptr, 0, 500, &PumpInside, 0, reinterpret_cast<DWORD_PTR>(&depth));
    const LONG victim = nms_timer_create(nullptr, 0, 500, &RecordingCallback, 0, 9);
    // PumpInside finds its victim by adding 1 to its own handle, so the two must be adjacent.
    ASSERT_EQ(victim, outer + 1);
    Tick();
    // The nested sweep removed the cancelled victim; the outer one skipped it.
    EXPECT_EQ(depth, 2);
    EXPECT_TRUE(g_callbacks.empty());
    EXPECT_EQ(nms_timer_is_enabled(victim), 0);
}

}  // namespace
