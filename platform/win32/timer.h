// Timers of the calling thread's message queue.
//
// A timer does not interrupt anything: when the queue is read (PeekMessageA,
// GetMessageA), no posted message matches and a timer is due, a WM_TIMER message is made
// up for it (wParam = identifier, lParam = timer procedure or 0). Taking it out of the
// queue sets the next due time to now + elapse, so a late reader gets one message, not a
// burst. Dispatching it calls the timer procedure, or the window procedure when there is
// none. Timers belong to the thread that set them: SetTimer and KillTimer act on the
// calling thread's timers only. Thread timer identifiers are unique in the process.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/window.h"

#ifndef _WIN32
// On Windows the system's timers serve.

using TIMERPROC = void(CALLBACK*)(HWND window, UINT message, UINT_PTR idEvent, DWORD time);

// Shortest and longest elapse; values outside are clamped into this range.
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// With a window: sets (or replaces) the timer `idEvent` of that window and returns
// `idEvent`, or 1 when `idEvent` is 0 (the timer's identifier is then still 0); 0 when the
// window is not a live window of this thread. Without a window: replaces the thread timer
// `idEvent` when one exists and returns `idEvent`; otherwise creates a thread timer with a
// new identifier and returns it. The first WM_TIMER comes `elapse` ms from now.
UINT_PTR SetTimer(HWND window, UINT_PTR idEvent, UINT elapse, TIMERPROC proc);

// Kills a timer set by SetTimer; FALSE when there is no such timer. A WM_TIMER already
// taken out of the queue but not yet dispatched no longer reaches the timer procedure.
BOOL KillTimer(HWND window, UINT_PTR idEvent);

#endif  // _WIN32
