// The calling thread's message queue.
//
// Every thread has its own queue, created on first use. Posted messages come out in the
// order they were posted; a quit request (PostQuitMessage) comes out once no posted
// message matches the reader's filter, whatever message range the reader asked for;
// timer messages (see timer.h) are made up when the
// queue is read, no posted message matches and a timer is due. Each read first polls the
// sockets registered with WSAAsyncSelect, so their notifications are posted before the
// read looks at the queue.
//
// Any thread may post to a window of any thread; the message goes to the queue of the
// window's thread, and a GetMessageA waiting there wakes at once. Reading, dispatching,
// timers and PostQuitMessage concern the calling thread's own queue. Window procedures
// and timer procedures run inside DispatchMessageA and may post, peek, dispatch, set and
// kill timers and destroy windows re-entrantly.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/window.h"

#ifndef _WIN32
// The stand-in's queue; on Windows the system's own (POINT, MSG, the calls) serves.

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // tick count when posted or made up
    POINT pt;
};
using LPMSG = MSG*;

#define WM_QUIT 0x0012
#define WM_TIMER 0x0113
#define WM_USER 0x0400

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// The most posted messages a queue holds; PostMessageA fails beyond it.
#define ZENT_MAX_POSTED_MESSAGES 10000

// Posts a message to `window` (a live window of any thread) or, when `window` is 0, to
// the calling thread itself. FALSE when the window is not live or its queue is full.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the thread's message loop to end: a WM_QUIT with wParam = exitCode is returned by a
// later read once no posted message matches. Several calls leave one request, with the
// last exit code.
void PostQuitMessage(int exitCode);

// Looks for a message without waiting. `window` filters: 0 = messages of every window of
// the thread and thread messages, (HWND)-1 = thread messages only, else that window's
// messages. `filterMin`/`filterMax` limit the message numbers (both 0 = all). PM_REMOVE
// takes the message out; PM_NOREMOVE leaves it (a due timer stays due). TRUE when `msg`
// was filled.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);

// Waits for a message and removes it. Returns 0 for WM_QUIT, -1 when `msg` is null or
// `window` is neither 0, (HWND)-1 nor a live window, and 1 otherwise. It waits for as long
// as it takes, like the platform's call: only a posted message, a due timer or a socket
// notification ends the wait.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);

// Keyboard translation; there is no keyboard, so nothing is ever translated (FALSE).
BOOL TranslateMessage(const MSG* msg);

// Delivers a message. A WM_TIMER whose lParam is the procedure of a live timer of this
// thread set for that window and identifier calls that procedure with (hwnd, WM_TIMER,
// wParam, time); any other message for a live window goes to its window procedure, whose
// result is returned. A WM_TIMER whose lParam names no live timer procedure is treated as
// an ordinary message: the value is never called. A timer procedure that is no longer
// executable code (its library was unloaded) is not called either: its timer is killed.
// Thread messages, and messages for windows of other threads, are not delivered (0).
LRESULT DispatchMessageA(const MSG* msg);

// For platform modules only: registers a function called at the start of every queue
// read on any thread (WSAAsyncSelect uses it to post socket notifications). Registering
// the same function twice has no further effect.
using ZentQueueSource = void (*)();
void ZentAddQueueSource(ZentQueueSource source);

#endif  // _WIN32
