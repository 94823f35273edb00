// Internal to platform/win32: the per-thread state behind message.h, window.h and
// timer.h. Not for use outside these files.
#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/win32/message.h"
#include "platform/win32/timer.h"

struct ZentQueueTimer {
    HWND window;  // 0 for a thread timer
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
};

struct ZentThreadQueue {
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::unordered_map<HWND, WNDPROC> windows;
    std::vector<ZentQueueTimer> timers;
    UINT_PTR lastThreadTimerId = 0;
};

// The calling thread's state, created on first use.
ZentThreadQueue& ZentCurrentQueue();

// Does `window` (0 = thread message) pass the reader's window filter?
bool ZentWindowFilterMatches(HWND filter, HWND window);

// Does `message` lie in the reader's range (both bounds 0 = every message)?
bool ZentRangeFilterMatches(UINT filterMin, UINT filterMax, UINT message);

// Makes up the WM_TIMER of the most overdue timer that passes the filters; when
// `remove`, its next due time becomes now + elapse. False when no timer is due.
bool ZentTakeDueTimer(ZentThreadQueue& queue, HWND filter, UINT filterMin, UINT filterMax,
                      bool remove, MSG* msg);

// The timer procedure of the live timer (window, id) when it equals `proc`, else null.
TIMERPROC ZentLiveTimerProc(const ZentThreadQueue& queue, HWND window, UINT_PTR id, LPARAM proc);

// Milliseconds until the next timer of the queue is due (0 when one is due now), or -1
// when the queue has no timer.
long ZentMillisecondsToNextTimer(const ZentThreadQueue& queue);

// Kills every timer of `window`.
void ZentKillWindowTimers(ZentThreadQueue& queue, HWND window);
