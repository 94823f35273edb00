// The objects behind the timer service (timer.h): the entries, the table that owns them,
// and ScopedTimer.
#pragma once

#include <thread>

#include "nms/timer/timer.h"
#include "platform/afx/afx.h"
#include "platform/win32/windef.h"

// TimerEntry::Flags bits.
constexpr DWORD TIMER_FLAG_ENABLED = 1;
constexpr DWORD TIMER_FLAG_PAUSED = 2;
constexpr DWORD TIMER_FLAG_CANCELLED = 4;

class TimerMap;

// What a due timer does once the service's lock is released: call its callback (a post to
// a window is done at once, under the lock, since it calls nothing of the caller's).
struct TimerFiring {
    TimerCallback callback = nullptr;
    UINT message = 0;
    WORD handle = 0;
    DWORD now = 0;
    DWORD_PTR userValue = 0;
    // Calls the callback, if any.
    void Run() const;
};

// One timer. Created by the service and owned by the TimerMap it is stored in.
class TimerEntry : public CObject {
  public:
    WORD Handle = 0;          // 1..4096; 0 until a handle is assigned
    HWND Window = nullptr;    // receives the completion message; 0 = use Callback
    UINT Message = WM_TIMER;  // message posted to Window
    DWORD Interval = 0;       // period in ms; 0 = never fires
    DWORD Due = 0;            // tick count of the next firing
    TimerCallback Callback = nullptr;
    DWORD_PTR UserValue = 0;  // handed back unchanged on every completion
    DWORD Flags = 0;          // TIMER_FLAG_*
    TimerMap* Map = nullptr;  // the table the entry belongs to
    std::thread::id Owner;    // the thread that armed it last: it fires on that thread

    // Arms the entry in `map`: assigns a handle on first use, sets the message (window
    // without callback: `message`, or WM_TIMER for 0; otherwise unchanged), the due time
    // now + interval, the enabled flag alone, and the other fields. TRUE when the entry is
    // in the map under its handle; FALSE when no handle was free.
    BOOL Arm(TimerMap* map, HWND window, DWORD interval, TimerCallback callback, UINT message,
             DWORD_PTR userValue);

    // Fires the entry at tick `now`: schedules the next firing, then posts, or returns the
    // call to make, unless disabled or paused. A vanished window or a callback address that
    // is not executable cancels the entry instead. The returned call carries copies of
    // everything it needs: the entry may be gone by the time it runs.
    // REQUIRES: the service's lock held.
    TimerFiring Fire(DWORD now);
};

// Handle -> TimerEntry. Owns its entries: destroying the table destroys them.
class TimerMap : public CMapWordToOb {
  public:
    TimerMap() : CMapWordToOb(10) {}
    ~TimerMap() override;

    DWORD HighestHandle = 1;  // highest handle issued so far

    // Stores `entry` under the lowest free handle (1 up to HighestHandle + 1) and returns
    // that handle, or 0 when it would exceed NMS_TIMER_MAX_HANDLE. When every handle is
    // taken, entries already cancelled are removed first (outside timer callbacks).
    WORD AllocateHandle(TimerEntry* entry);

    // The entry of `handle`, or null.
    TimerEntry* Find(LONG handle) const;

  private:
    WORD TakeFreeHandle(TimerEntry* entry);
    // Removes and destroys every cancelled entry; returns how many.
    int RemoveCancelled();
};

// A timer that lives as long as the object: construction creates a new timer through
// nms_timer_create, destruction cancels it. Destroying the last live ScopedTimer stops
// the whole service: the table with every timer in it (also timers created directly with
// nms_timer_create) and the system timer.
class ScopedTimer : public CObject {
  public:
    ScopedTimer(HWND window, DWORD interval, TimerCallback callback, UINT message,
                DWORD_PTR userValue);
    ~ScopedTimer() override;
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    WORD Handle = 0;  // the owned timer; 0 when creating it failed
};

// Internal to the service: destroys the table and kills the calling thread's system timer.
void nms_timer_stop_service();
