#include "nms/timer/timer.h"

#include <vector>

#include "nms/settings/nms_errors.h"
#include "nms/timer/timer_map.h"
#include "platform/win32/timer.h"

namespace {

// The service's process-wide state; used on one thread only (see timer.h).
TimerMap* g_map = nullptr;
// Bumped whenever the table is created or destroyed, so a sweep can tell that a callback
// destroyed (and maybe re-created) the table under it.
unsigned g_mapGeneration = 0;
// The identifier of the 500 ms thread timer (0 = none runs).
UINT_PTR g_serviceTimer = 0;

template <typename Apply>
LONG ForEntry(LONG handle, Apply apply, LONG found, LONG missing) {
    TimerEntry* entry = g_map != nullptr ? g_map->Find(handle) : nullptr;
    if (entry == nullptr) {
        return missing;
    }
    apply(*entry);
    return found;
}

template <typename Apply>
LONG ForAll(Apply apply) {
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

}  // namespace

void nms_timer_stop_service() {
    if (g_map != nullptr) {
        delete g_map;
        g_map = nullptr;
        ++g_mapGeneration;
    }
    if (g_serviceTimer != 0) {
        KillTimer(nullptr, g_serviceTimer);
        g_serviceTimer = 0;
    }
}

bool nms_timer_service_running() {
    return g_map != nullptr;
}

LONG nms_timer_start_service(HWND window) {
    if (g_map == nullptr) {
        g_map = new TimerMap;
        ++g_mapGeneration;
    }
    if (g_serviceTimer == 0) {
        // The system timer is always a timer of the calling thread, never one of the
        // caller's windows: a window timer would die with its window and silently stop
        // every timer of the service. Thread timers reach any loop that reads the
        // thread's queue without a window filter, as the engine's wait does.
        (void)window;
        g_serviceTimer = SetTimer(nullptr, 0, NMS_TIMER_TICK_MS, &nms_timer_tick);
    }
    return NMS_OK;
}

LONG nms_timer_create(HWND window, LONG handle, DWORD interval, TimerCallback callback,
                      UINT message, DWORD_PTR userValue) {
    if (g_map == nullptr || g_serviceTimer == 0) {
        nms_timer_start_service(window);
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

void CALLBACK nms_timer_tick(HWND, UINT, UINT_PTR, DWORD tickCount) {
    if (g_map == nullptr) {
        return;
    }
    if (g_map->IsEmpty()) {
        nms_timer_stop_service();
        return;
    }
    // Sweep the handles present when the tick began: a timer created by a callback during
    // this sweep waits for the next tick. Each entry is looked up afresh because a
    // callback may cancel timers, re-enter the message loop (and with it this sweep), or
    // destroy the table altogether by destroying the last ScopedTimer.
    std::vector<WORD> handles;
    handles.reserve(static_cast<std::size_t>(g_map->GetCount()));
    POSITION pos = g_map->GetStartPosition();
    while (pos != nullptr) {
        WORD handle = 0;
        CObject* entry = nullptr;
        g_map->GetNextAssoc(pos, handle, entry);
        handles.push_back(handle);
    }
    const unsigned generation = g_mapGeneration;
    for (WORD handle : handles) {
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
        if (entry->Interval != 0 && IsDue(entry->Due, tickCount)) {
            entry->Fire(tickCount);
        }
    }
}
