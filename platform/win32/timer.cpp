#include "platform/win32/timer.h"

#include <algorithm>
#include <atomic>

#include "platform/win32/message_queue.h"
#include "platform/win32/tick.h"

namespace {

UINT ClampElapse(UINT elapse) {
    return std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

ZentQueueTimer* FindTimer(ZentThreadQueue& queue, HWND window, UINT_PTR id) {
    for (auto& timer : queue.timers) {
        if (timer.window == window && timer.id == id) {
            return &timer;
        }
    }
    return nullptr;
}

// Thread timer identifiers are unique in the process, as on the platform: a KillTimer
// with an identifier that belongs to another thread then finds nothing on this one,
// instead of killing an unrelated timer that happens to share the number.
std::atomic<UINT_PTR> g_lastThreadTimerId{0};

UINT_PTR NewThreadTimerId() {
    UINT_PTR id;
    do {
        id = g_lastThreadTimerId.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (id == 0);
    return id;
}

// Due when the unsigned distance from `due` to `now` is below half the range: the plain
// unsigned reading that survives the wrap of the tick count.
bool IsDue(DWORD due, DWORD now) {
    return static_cast<LONG>(now - due) >= 0;
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC proc) {
    ZentThreadQueue& queue = ZentCurrentQueue();
    if (ZentWindowRecord record; window != nullptr && !ZentFindWindow(window, true, &record)) {
        return 0;
    }
    elapse = ClampElapse(elapse);
    const DWORD due = GetTickCount() + elapse;
    // Thread timer identifiers are never 0, so (0, 0) finds nothing and makes a new one.
    if (ZentQueueTimer* existing = FindTimer(queue, window, idEvent); existing != nullptr) {
        existing->elapse = elapse;
        existing->proc = proc;
        existing->due = due;
        return window != nullptr && idEvent == 0 ? 1 : idEvent;
    }
    UINT_PTR id = idEvent;
    if (window == nullptr) {
        id = NewThreadTimerId();
    }
    queue.timers.push_back(ZentQueueTimer{window, id, elapse, proc, due});
    return window != nullptr && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR idEvent) {
    ZentThreadQueue& queue = ZentCurrentQueue();
    auto it = std::find_if(queue.timers.begin(), queue.timers.end(), [&](const auto& timer) {
        return timer.window == window && timer.id == idEvent;
    });
    if (it == queue.timers.end()) {
        return FALSE;
    }
    queue.timers.erase(it);
    return TRUE;
}

bool ZentTakeDueTimer(ZentThreadQueue& queue, HWND filter, UINT filterMin, UINT filterMax,
                      bool remove, MSG* msg) {
    if (queue.timers.empty() || !ZentRangeFilterMatches(filterMin, filterMax, WM_TIMER)) {
        return false;
    }
    const DWORD now = GetTickCount();
    ZentQueueTimer* chosen = nullptr;
    for (auto& timer : queue.timers) {
        if (!ZentWindowFilterMatches(filter, timer.window) || !IsDue(timer.due, now)) {
            continue;
        }
        if (chosen == nullptr || static_cast<LONG>(timer.due - chosen->due) < 0) {
            chosen = &timer;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    *msg = MSG{chosen->window, WM_TIMER, chosen->id, reinterpret_cast<LPARAM>(chosen->proc), now,
               POINT{0, 0}};
    if (remove) {
        // The next period counts from when this one was due, not from when the message was
        // taken: a thread that looks at its queue late must not push every later tick back
        // by its own lateness. Periods missed altogether are not made up in a burst.
        chosen->due += chosen->elapse;
        if (IsDue(chosen->due, now)) {
            chosen->due = now + chosen->elapse;
        }
    }
    return true;
}

TIMERPROC ZentLiveTimerProc(const ZentThreadQueue& queue, HWND window, UINT_PTR id, LPARAM proc) {
    for (const auto& timer : queue.timers) {
        if (timer.window == window && timer.id == id && timer.proc != nullptr &&
            reinterpret_cast<LPARAM>(timer.proc) == proc) {
            return timer.proc;
        }
    }
    return nullptr;
}

long ZentMillisecondsToNextTimer(const ZentThreadQueue& queue) {
    if (queue.timers.empty()) {
        return -1;
    }
    const DWORD now = GetTickCount();
    long best = USER_TIMER_MAXIMUM;
    for (const auto& timer : queue.timers) {
        const LONG left = static_cast<LONG>(timer.due - now);
        best = std::min<long>(best, left < 0 ? 0 : left);
    }
    return best;
}

void ZentKillWindowTimers(ZentThreadQueue& queue, HWND window) {
    std::erase_if(queue.timers, [&](const auto& timer) { return timer.window == window; });
}
