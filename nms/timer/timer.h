// The timer service: many timers with small handles on one 500 ms system timer.
//
// Callers create timers identified by 16-bit handles (1 to 4096), unique in the process.
// Every thread that has timers runs one 500 ms system timer in its message queue; its tick
// sweeps the table, and each due timer of that thread either posts a message to its window
// or calls its callback. A timer therefore fires on the thread that armed it, and only
// while that thread reads and dispatches its messages; the resolution of every timer is
// the 500 ms tick.
//
// Safe for several threads: the table is locked, and the lock is never held while a
// callback runs. A callback may create, cancel, enable and disable timers, including its
// own, and may pump messages.
#pragma once

#include "platform/win32/message.h"
#include "platform/win32/windef.h"

// Called when a timer without a window is due: (window = always 0, message, handle,
// current tick count, user value). The result is ignored. The user value is pointer-wide
// so that it can carry the address of the caller's state.
using TimerCallback = LONG (*)(HWND window, UINT message, LONG handle, DWORD tickCount,
                               DWORD_PTR userValue);

// Period of the one system timer that drives the service.
constexpr UINT NMS_TIMER_TICK_MS = 500;
// Handles run from 1 to this value.
constexpr LONG NMS_TIMER_MAX_HANDLE = 4096;

// Creates (handle 0) or re-arms (an existing handle) a timer that fires every `interval`
// ms (0 = never; periods above 0x7FFFFFFF ms are taken as that) from now on, and starts
// the service when it is stopped.
// With a window the timer posts to the window, with wParam = handle and lParam = user
// value: `message` (WM_TIMER when 0) when no callback is given, and WM_TIMER when a
// callback is given too (the callback is then never called and `message` is ignored).
// Without a window it calls `callback` with `userValue` (the callback receives WM_TIMER,
// whatever message was given). Re-arming
// revives a timer cancelled since the last tick. Returns the handle, or 0 when all 4096
// handles are in use or `handle` names no timer.
// A caller whose user value points to storage must cancel the timer before the storage
// goes away.
LONG nms_timer_create(HWND window, LONG handle, DWORD interval, TimerCallback callback,
                      UINT message, DWORD_PTR userValue);

// Marks the timer cancelled: it never fires again and is removed at the next tick (so a
// callback may cancel any timer, its own included). 0 = done, 1 = no such handle.
LONG nms_timer_cancel(LONG handle);

// Enable or disable one timer: a disabled timer keeps its schedule but produces nothing.
// 1 = done, 0 = no such handle.
LONG nms_timer_enable(LONG handle);
LONG nms_timer_disable(LONG handle);
// 1 when the timer is enabled, 0 when it is disabled or there is no such handle.
LONG nms_timer_is_enabled(LONG handle);

// Set or clear the enabled (or paused) state of every timer. Always 1.
LONG nms_timer_enable_all();
LONG nms_timer_disable_all();
LONG nms_timer_pause_all();
LONG nms_timer_resume_all();

// Creates the timer table, and the calling thread's 500 ms system timer, when they do not
// exist. The system timer is always a thread timer of the calling thread, whatever
// `window` is given (a timer on a window would die with the window and stop the service
// unnoticed); its messages come to loops that read the queue without a window filter.
// Always 0.
LONG nms_timer_start_service(HWND window);

// The system timer's procedure: sweeps the table with `tickCount` as the current time,
// removing cancelled timers and firing the due timers of the calling thread. When it finds
// no timer at all it stops the service (table and this thread's system timer) until the
// next nms_timer_create; a thread whose timers are all gone while other threads still
// have some stops its own system timer.
void CALLBACK nms_timer_tick(HWND window, UINT message, UINT_PTR timerId, DWORD tickCount);

// True while the service runs (a table exists). For tests and diagnostics.
bool nms_timer_service_running();

// Stops the service (table and the calling thread's system timer) when every timer left
// is cancelled, so that nothing of it stays armed once its users are done; true when the
// service is stopped afterwards. Used when a wait ends: a library unloaded after its last
// request leaves no timer behind that would call into its code.
bool nms_timer_stop_if_idle();
