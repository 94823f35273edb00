#include "nms/timer/timer.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "nms/settings/nms_errors.h"
#include "nms/timer/timer_map.h"
#include "platform/win32/timer.h"

namespace {

// The service's process-wide state, guarded by g_lock. The lock is never held while a
// timer callback runs: a callback may re-enter the service and pump messages.
std::mutex g_lock;
TimerMap* g_map = nullptr;
// Bumped whenever the table is created or destroyed, so a sweep can tell that the table
// it walks has gone (and maybe come back) under it.
unsigned g_mapGeneration = 0;
// Whether g_map is set, stored under g_lock with every change: a request that finishes
// with the service already stopped (the usual case) learns so without the lock.
std::atomic<bool> g_mapLive{false};

// Each thread that has timers in the table runs its own 500 ms system timer, so every
// thread's timers come due on that thread, whichever thread started the service.
thread_local UINT_PTR t_serviceTimer = 0;

template <typename Apply>
LONG ForEntry(LONG handle, Apply apply, LONG found, LONG missing) {
    std::lock_guard hold(g_lock);
    TimerEntry* entry = g_map != nullptr ? g_map->Find(handle) : nullptr;
    if (entry == nullptr) {
        return missing;
    }
    apply(*entry);
    return found;
}

template <typename Apply>
LONG ForAll(Apply apply) {
    std::lock_guard hold(g_lock);
    if (g_map != nullptr) {
        POSITION pos = g_map->GetStartPosition();
        while (pos != nullptr) {
            WORD handle = 0;
            CObject* entry = nullptr;
            g_map->GetNextAssoc(pos, handle, entry);
            apply(*static_cast<TimerEntry*>(entry));
        }
    }
    return 1;
}

// Due when `now` has reached `due`, read on the wrapping 32-bit clock: the difference is
// taken modulo 2^32, so a due time set just before the count wraps still comes due just
// after it.
bool IsDue(DWORD due, DWORD now) {
    return static_cast<LONG>(now - due) >= 0;
}

// REQUIRES: g_lock held.
void DestroyMapLocked() {
    if (g_map != nullptr) {
        delete g_map;
        g_map = nullptr;
        g_mapLive.store(false, std::memory_order_release);
        ++g_mapGeneration;
    }
}

void KillOwnServiceTimer() {
    if (t_serviceTimer != 0) {
        KillTimer(nullptr, t_serviceTimer);
        t_serviceTimer = 0;
    }
}

// REQUIRES: g_lock held. True when the calling thread owns an entry of the table.
bool OwnsEntriesLocked() {
    const std::thread::id me = std::this_thread::get_id();
    POSITION pos = g_map->GetStartPosition();
    while (pos != nullptr) {
        WORD handle = 0;
        CObject* entry = nullptr;
        g_map->GetNextAssoc(pos, handle, entry);
        if (static_cast<TimerEntry*>(entry)->Owner == me) {
            return true;
        }
    }
    return false;
}

// Stops the service of this library when the library is unloaded (or the process ends):
// the system timer's procedure lives in this library's code and must never be called
// after it. Timers of other threads are killed by the platform when their procedure is
// found gone.
struct StopAtUnload {
    ~StopAtUnload() { nms_timer_stop_service(); }
} g_stopAtUnload;

}  // namespace

void nms_timer_stop_service() {
    {
        std::lock_guard hold(g_lock);
        DestroyMapLocked();
    }
    KillOwnServiceTimer();
}

bool nms_timer_stop_if_idle() {
    // A table made after this look belongs to a timer armed after this call.
    if (!g_mapLive.load(std::memory_order_acquire)) {
        return true;
    }
    {
        std::lock_guard hold(g_lock);
        if (g_map == nullptr) {
            return true;
        }
        POSITION pos = g_map->GetStartPosition();
        while (pos != nullptr) {
            WORD handle = 0;
            CObject* entry = nullptr;
            g_map->GetNextAssoc(pos, handle, entry);
            if ((static_cast<TimerEntry*>(entry)->Flags & TIMER_FLAG_CANCELLED) == 0) {
                return false;
            }
        }
        DestroyMapLocked();
    }
    KillOwnServiceTimer();
    return true;
}

bool nms_timer_service_running() {
    std::lock_guard hold(g_lock);
    return g_map != nullptr;
}

LONG nms_timer_start_service(HWND window) {
    {
        std::lock_guard hold(g_lock);
        if (g_map == nullptr) {
            g_map = new TimerMap;
            ++g_mapGeneration;
            g_mapLive.store(true, std::memory_order_release);
        }
    }
    if (t_serviceTimer == 0) {
        // The system timer is always a timer of the calling thread, never one of the
        // caller's windows: a window timer would die with its window and silently stop
        // every timer of the service. Thread timers reach any loop that reads the
        // thread's queue without a window filter, as the engine's wait does.
        (void)window;
        t_serviceTimer = SetTimer(nullptr, 0, NMS_TIMER_TICK_MS, &nms_timer_tick);
    }
    return NMS_OK;
}

LONG nms_timer_create(HWND window, LONG handle, DWORD interval, TimerCallback callback,
                      UINT message, DWORD_PTR userValue) {
    nms_timer_start_service(window);
    std::lock_guard hold(g_lock);
    if (g_map == nullptr) {
        // Another thread found the service idle and stopped it between the start above and
        // this lock. This thread's own tick still runs, so the table is made again: a
        // probe must not fail because another one finished at that moment.
        g_map = new TimerMap;
        ++g_mapGeneration;
        g_mapLive.store(true, std::memory_order_release);
    }
    if (handle == 0) {
        auto* entry = new TimerEntry;
        if (!entry->Arm(g_map, window, interval, callback, message, userValue)) {
            if (entry->Handle != 0) {
                g_map->RemoveKey(entry->Handle);
            }
            delete entry;
            return 0;
        }
        return entry->Handle;
    }
    TimerEntry* entry = g_map->Find(handle);
    if (entry == nullptr) {
        return 0;
    }
    return entry->Arm(g_map, window, interval, callback, message, userValue) ? handle : 0;
}

LONG nms_timer_cancel(LONG handle) {
    return ForEntry(
        handle, [](TimerEntry& e) { e.Flags |= TIMER_FLAG_CANCELLED; }, NMS_TIMER_CANCELLED,
        NMS_TIMER_NO_SUCH_HANDLE);
}

LONG nms_timer_enable(LONG handle) {
    return ForEntry(
        handle, [](TimerEntry& e) { e.Flags |= TIMER_FLAG_ENABLED; }, 1, 0);
}

LONG nms_timer_disable(LONG handle) {
    return ForEntry(
        handle, [](TimerEntry& e) { e.Flags &= ~TIMER_FLAG_ENABLED; }, 1, 0);
}

LONG nms_timer_is_enabled(LONG handle) {
    std::lock_guard hold(g_lock);
    TimerEntry* entry = g_map != nullptr ? g_map->Find(handle) : nullptr;
    return entry != nullptr && (entry->Flags & TIMER_FLAG_ENABLED) != 0 ? 1 : 0;
}

LONG nms_timer_enable_all() {
    return ForAll([](TimerEntry& e) { e.Flags |= TIMER_FLAG_ENABLED; });
}

LONG nms_timer_disable_all() {
    return ForAll([](TimerEntry& e) { e.Flags &= ~TIMER_FLAG_ENABLED; });
}

LONG nms_timer_pause_all() {
    return ForAll([](TimerEntry& e) { e.Flags |= TIMER_FLAG_PAUSED; });
}

LONG nms_timer_resume_all() {
    return ForAll([](TimerEntry& e) { e.Flags &= ~TIMER_FLAG_PAUSED; });
}

void CALLBACK nms_timer_tick(HWND, UINT, UINT_PTR timerId, DWORD tickCount) {
    const std::thread::id me = std::this_thread::get_id();
    std::vector<WORD> handles;
    unsigned generation = 0;
    {
        std::unique_lock hold(g_lock);
        if (g_map == nullptr || g_map->IsEmpty()) {
            DestroyMapLocked();
            hold.unlock();
            // Only this thread's own service timer is ours to kill.
            if (timerId == t_serviceTimer) {
                KillOwnServiceTimer();
            }
            return;
        }
        // Sweep the handles present when the tick began: a timer created by a callback
        // during this sweep waits for the next tick. Each entry is looked up afresh
        // because a callback may cancel timers, re-enter the message loop (and with it
        // this sweep), or destroy the table altogether by destroying the last ScopedTimer.
        // Only this thread's timers come due here, and cancelled ones are cleared by
        // whichever thread meets them: with many threads each holding a timer, taking the
        // lock once per timer of the others on every tick would cost in the square of them.
        POSITION pos = g_map->GetStartPosition();
        while (pos != nullptr) {
            WORD handle = 0;
            CObject* object = nullptr;
            g_map->GetNextAssoc(pos, handle, object);
            const auto* entry = static_cast<const TimerEntry*>(object);
            if (entry->Owner == me || (entry->Flags & TIMER_FLAG_CANCELLED) != 0) {
                handles.push_back(handle);
            }
        }
        generation = g_mapGeneration;
    }
    for (WORD handle : handles) {
        TimerFiring firing;
        {
            std::lock_guard hold(g_lock);
            if (g_map == nullptr || g_mapGeneration != generation) {
                return;
            }
            TimerEntry* entry = g_map->Find(handle);
            if (entry == nullptr) {
                continue;
            }
            if ((entry->Flags & TIMER_FLAG_CANCELLED) != 0) {
                g_map->RemoveKey(handle);
                delete entry;
                continue;
            }
            // Another thread's timers come due on that thread, inside its own loop.
            if (entry->Owner != me || entry->Interval == 0 || !IsDue(entry->Due, tickCount)) {
                continue;
            }
            firing = entry->Fire(tickCount);
        }
        firing.Run();
    }
    bool othersOnly = false;
    {
        std::lock_guard hold(g_lock);
        othersOnly = g_map != nullptr && !g_map->IsEmpty() && !OwnsEntriesLocked();
    }
    // A thread left without timers while other threads still have some stops its own
    // system timer; its next timer starts it again. (An empty table is stopped as a whole
    // by the next tick.)
    if (othersOnly && timerId == t_serviceTimer) {
        KillOwnServiceTimer();
    }
}
