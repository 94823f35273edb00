// Internal to platform/win32: the state behind message.h, window.h and timer.h. Not for
// use outside these files.
//
// Every thread that reads or posts messages has a queue. Other threads reach it through
// the window registry (PostMessageA to one of its windows), so the posted messages and
// the quit request are guarded by the queue's lock; timers and the queue's identity are
// touched by the owning thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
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
    // Guarded by `lock`; `arrived` is signalled on every post.
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    // Set (under `lock`) by every post and quit request, cleared (under `lock`) by a read
    // that finds neither: a read of a queue with nothing posted, the usual case, does not
    // take the lock.
    std::atomic<bool> mayHold{false};

    // Owning thread only.
    std::vector<ZentQueueTimer> timers;
};

// The calling thread's queue, created on first use. It lives while the thread runs and
// while another thread still holds it to post.
ZentThreadQueue& ZentCurrentQueue();
std::shared_ptr<ZentThreadQueue> ZentCurrentQueueShared();

// Forgets every window of the calling thread (when the thread ends, as the platform
// destroys a thread's windows with it).
void ZentForgetThreadWindows();

// The queue and procedure of a live window. With `sameThread`, only a window of the
// calling thread is found.
struct ZentWindowRecord {
    WNDPROC proc = nullptr;
    std::shared_ptr<ZentThreadQueue> queue;
};
bool ZentFindWindow(HWND window, bool sameThread, ZentWindowRecord* out);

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
