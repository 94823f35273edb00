#include "platform/win32/message.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/exec.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/tick.h"
#include "platform/win32/timer.h"

namespace {

constexpr int kMaxSources = 8;
std::atomic<ZentQueueSource> g_sources[kMaxSources];

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

void PollSources() {
    for (auto& slot : g_sources) {
        ZentQueueSource source = slot.load(std::memory_order_acquire);
        if (source == nullptr) {
            break;
        }
        source();
    }
}

bool ValidFilter(HWND filter) {
    ZentWindowRecord record;
    return filter == nullptr || filter == kThreadMessagesOnly ||
           ZentFindWindow(filter, true, &record);
}

// The calling thread's queue. The pointer is plain thread-local data, usable until the
// very end of the thread; the owner below releases the queue (and the thread's windows)
// when the thread ends. A read after that (from another library's clean-up at exit) gets
// a fresh queue that is left to the process's end.
thread_local std::shared_ptr<ZentThreadQueue>* t_queue = nullptr;
thread_local bool t_ending = false;

struct QueueOwner {
    std::shared_ptr<ZentThreadQueue> queue = std::make_shared<ZentThreadQueue>();
    ~QueueOwner() {
        t_ending = true;
        t_queue = nullptr;
        ZentForgetThreadWindows();
    }
};

}  // namespace

std::shared_ptr<ZentThreadQueue> ZentCurrentQueueShared() {
    if (t_queue == nullptr) {
        if (t_ending) {
            t_queue = new std::shared_ptr<ZentThreadQueue>(std::make_shared<ZentThreadQueue>());
        } else {
            thread_local QueueOwner owner;
            t_queue = &owner.queue;
        }
    }
    return *t_queue;
}

ZentThreadQueue& ZentCurrentQueue() {
    if (t_queue == nullptr) {
        ZentCurrentQueueShared();
    }
    return **t_queue;
}

bool ZentWindowFilterMatches(HWND filter, HWND window) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == kThreadMessagesOnly) {
        return window == nullptr;
    }
    return filter == window;
}

bool ZentRangeFilterMatches(UINT filterMin, UINT filterMax, UINT message) {
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message >= filterMin && message <= filterMax;
}

void ZentAddQueueSource(ZentQueueSource source) {
    for (auto& slot : g_sources) {
        ZentQueueSource expected = nullptr;
        if (slot.compare_exchange_strong(expected, source) || expected == source) {
            return;
        }
    }
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ZentThreadQueue> queue;
    if (window == nullptr) {
        queue = ZentCurrentQueueShared();
    } else {
        ZentWindowRecord record;
        if (!ZentFindWindow(window, false, &record)) {
            return FALSE;
        }
        queue = std::move(record.queue);
    }
    {
        std::lock_guard hold(queue->lock);
        if (queue->posted.size() >= ZENT_MAX_POSTED_MESSAGES) {
            return FALSE;
        }
        queue->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
        queue->mayHold.store(true, std::memory_order_release);
    }
    queue->arrived.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    ZentThreadQueue& queue = ZentCurrentQueue();
    std::lock_guard hold(queue.lock);
    queue.quitPending = true;
    queue.quitCode = exitCode;
    queue.mayHold.store(true, std::memory_order_release);
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) {
        return FALSE;
    }
    PollSources();
    ZentThreadQueue& queue = ZentCurrentQueue();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    // A post seen as not yet made here is one made after this read, as on the platform.
    if (queue.mayHold.load(std::memory_order_acquire)) {
        std::lock_guard hold(queue.lock);
        auto it = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) {
            return ZentWindowFilterMatches(window, m.hwnd) &&
                   ZentRangeFilterMatches(filterMin, filterMax, m.message);
        });
        if (it != queue.posted.end()) {
            *msg = *it;
            if (remove) {
                queue.posted.erase(it);
            }
            return TRUE;
        }
        // The quit request passes every message range, as on the platform: a loop that
        // reads only some messages must still learn that it is asked to end.
        if (queue.quitPending) {
            *msg = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(queue.quitCode),
                       0,       GetTickCount(), POINT{0, 0}};
            if (remove) {
                queue.quitPending = false;
            }
            return TRUE;
        }
        if (queue.posted.empty()) {
            queue.mayHold.store(false, std::memory_order_relaxed);
        }
    }
    return ZentTakeDueTimer(queue, window, filterMin, filterMax, remove, msg) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || !ValidFilter(window)) {
        return -1;
    }
    // A post from another thread wakes the wait at once; timers and socket notifications
    // are looked for at least every few milliseconds.
    constexpr long kPollMilliseconds = 10;
    ZentThreadQueue& queue = ZentCurrentQueue();
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        long wait = ZentMillisecondsToNextTimer(queue);
        if (wait < 0 || wait > kPollMilliseconds) {
            wait = kPollMilliseconds;
        }
        std::unique_lock hold(queue.lock);
        queue.arrived.wait_for(hold, std::chrono::milliseconds(std::max(wait, 1L)),
                               [&] { return !queue.posted.empty() || queue.quitPending; });
    }
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    ZentThreadQueue& queue = ZentCurrentQueue();
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        if (TIMERPROC proc = ZentLiveTimerProc(queue, msg->hwnd, msg->wParam, msg->lParam)) {
            // A procedure whose code is gone (its library was unloaded) is never called:
            // its timer is killed instead.
            if (IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(proc)))) {
                KillTimer(msg->hwnd, msg->wParam);
                return 0;
            }
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    ZentWindowRecord record;
    if (!ZentFindWindow(msg->hwnd, true, &record)) {
        return 0;
    }
    return record.proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
