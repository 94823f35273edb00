// Windows with a window procedure: the little of the window manager that the system needs.
//
// Windows belong to the thread that created them: their messages go to that thread's
// queue and their procedures run on it. Any thread may post to a window (PostMessageA)
// and test it (IsWindow); destroying it, sending to it and its timers belong to its own
// thread. A thread's windows go when the thread ends.
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32
// On Windows the window manager is the system's; only ZentCreateWindow is the kit's own.

using WNDPROC = LRESULT(CALLBACK*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define WM_NULL 0x0000
#define WM_DESTROY 0x0002

// Sends WM_DESTROY to the window procedure, then forgets the window and kills its timers.
// Messages already posted to it stay queued; dispatching them does nothing. FALSE when
// `window` is not a window of this thread. A window procedure may destroy its own window.
BOOL DestroyWindow(HWND window);

// TRUE when `window` is a live window of any thread.
BOOL IsWindow(HWND window);

// Calls the window procedure at once (no queue). 0 when `window` is not a live window of
// the calling thread (sending across threads is not offered: post instead).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Default processing for messages a window procedure does not handle: nothing, result 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif  // _WIN32

// Creates a window on the calling thread whose messages go to `proc`. Returns the new
// window, or 0 when `proc` is null. Window handles are never reused within a process, so a
// stale handle stays invalid.
HWND ZentCreateWindow(WNDPROC proc);
