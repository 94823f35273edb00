#include "nms/timer/timer_map.h"

#include <atomic>
#include <vector>

#include "platform/win32/exec.h"
#include "platform/win32/message.h"
#include "platform/win32/tick.h"

namespace {

// Due times are compared on the wrapping 32-bit clock, which can tell "later" from
// "earlier" only within half its range; longer periods are scheduled at that limit.
constexpr DWORD kLongestPeriod = 0x7FFFFFFF;

DWORD Period(DWORD interval) {
    return interval < kLongestPeriod ? interval : kLongestPeriod;
}

// Timer callbacks currently on the stack. While one runs, its own entry may be cancelled
// and must stay alive until the sweep removes it.
std::atomic<int> g_callbacksRunning{0};

}  // namespace

BOOL TimerEntry::Arm(TimerMap* map, HWND window, DWORD interval, TimerCallback callback,
                     UINT message, DWORD_PTR userValue) {
    if (Handle == 0 && map->AllocateHandle(this) == 0) {
        return FALSE;
    }
    if (window != nullptr && callback == nullptr) {
        Message = message != 0 ? message : WM_TIMER;
    }
    Due = GetTickCount() + Period(interval);
    Flags = TIMER_FLAG_ENABLED;
    Map = map;
    Owner = std::this_thread::get_id();
    Window = window;
    Interval = interval;
    Callback = callback;
    UserValue = userValue;
    return map->Find(Handle) == this ? TRUE : FALSE;
}

TimerFiring TimerEntry::Fire(DWORD now) {
    Due = now + Period(Interval);
    const bool active = (Flags & TIMER_FLAG_ENABLED) != 0 && (Flags & TIMER_FLAG_PAUSED) == 0;
    if (Window != nullptr) {
        if (!IsWindow(Window)) {
            Flags |= TIMER_FLAG_CANCELLED;
        } else if (active) {
            PostMessageA(Window, Message, Handle, static_cast<LPARAM>(UserValue));
        }
        return {};
    }
    if (Callback == nullptr) {
        return {};
    }
    if (IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(Callback)))) {
        Flags |= TIMER_FLAG_CANCELLED;
        return {};
    }
    if (!active) {
        return {};
    }
    return TimerFiring{Callback, Message, Handle, now, UserValue};
}

void TimerFiring::Run() const {
    if (callback == nullptr) {
        return;
    }
    ++g_callbacksRunning;
    callback(nullptr, message, handle, now, userValue);
    --g_callbacksRunning;
}

TimerMap::~TimerMap() {
    POSITION pos = GetStartPosition();
    while (pos != nullptr) {
        WORD handle = 0;
        CObject* entry = nullptr;
        GetNextAssoc(pos, handle, entry);
        delete entry;
    }
    RemoveAll();
}

WORD TimerMap::AllocateHandle(TimerEntry* entry) {
    WORD handle = TakeFreeHandle(entry);
    // Cancelled entries normally leave at the next tick. A caller that creates and cancels
    // timers faster than ticks arrive (a wait answered within microseconds, thousands of
    // times within one tick) would run out of handles, so they are reclaimed here instead,
    // unless a callback is running: its own entry may be among them.
    if (handle == 0 && g_callbacksRunning == 0 && RemoveCancelled() > 0) {
        handle = TakeFreeHandle(entry);
    }
    return handle;
}

int TimerMap::RemoveCancelled() {
    std::vector<WORD> cancelled;
    POSITION pos = GetStartPosition();
    while (pos != nullptr) {
        WORD handle = 0;
        CObject* entry = nullptr;
        GetNextAssoc(pos, handle, entry);
        if ((static_cast<TimerEntry*>(entry)->Flags & TIMER_FLAG_CANCELLED) != 0) {
            cancelled.push_back(handle);
        }
    }
    for (WORD handle : cancelled) {
        TimerEntry* entry = Find(handle);
        RemoveKey(handle);
        delete entry;
    }
    return static_cast<int>(cancelled.size());
}

WORD TimerMap::TakeFreeHandle(TimerEntry* entry) {
    for (DWORD candidate = 1; candidate <= HighestHandle + 1; ++candidate) {
        if (candidate > static_cast<DWORD>(NMS_TIMER_MAX_HANDLE)) {
            return 0;
        }
        CObject* taken = nullptr;
        if (Lookup(static_cast<WORD>(candidate), taken)) {
            continue;
        }
        if (candidate > HighestHandle) {
            ++HighestHandle;
        }
        entry->Handle = static_cast<WORD>(candidate);
        SetAt(entry->Handle, entry);
        return entry->Handle;
    }
    return 0;
}

TimerEntry* TimerMap::Find(LONG handle) const {
    if (handle <= 0 || handle > NMS_TIMER_MAX_HANDLE) {
        return nullptr;
    }
    CObject* entry = nullptr;
    if (!Lookup(static_cast<WORD>(handle), entry)) {
        return nullptr;
    }
    return static_cast<TimerEntry*>(entry);
}
