#include "platform/win32/message.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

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

bool ValidFilter(const ZentThreadQueue& queue, HWND filter) {
    return filter == nullptr || filter == kThreadMessagesOnly ||
           queue.windows.find(filter) != queue.windows.end();
}

}  // namespace

ZentThreadQueue& ZentCurrentQueue() {
    thread_local ZentThreadQueue queue;
    return queue;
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
    ZentThreadQueue& queue = ZentCurrentQueue();
    if (window != nullptr && queue.windows.find(window) == queue.windows.end()) {
        return FALSE;
    }
    if (queue.posted.size() >= ZENT_MAX_POSTED_MESSAGES) {
        return FALSE;
    }
    queue.posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    ZentThreadQueue& queue = ZentCurrentQueue();
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) {
        return FALSE;
    }
    PollSources();
    ZentThreadQueue& queue = ZentCurrentQueue();
    const bool remove = (removeFlags & PM_REMOVE) != 0;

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
    if (queue.quitPending && ZentRangeFilterMatches(filterMin, filterMax, WM_QUIT)) {
        *msg = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(queue.quitCode),
                   0,       GetTickCount(), POINT{0, 0}};
        if (remove) {
            queue.quitPending = false;
        }
        return TRUE;
    }
    return ZentTakeDueTimer(queue, window, filterMin, filterMax, remove, msg) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || !ValidFilter(ZentCurrentQueue(), window)) {
        return -1;
    }
    // Nothing can be posted to this queue while we wait here (posting is same-thread),
    // so the wait only has to watch the clock for timers and the sockets for
    // notifications: a short sleep, bounded by the next timer's due time.
    constexpr long kPollMilliseconds = 10;
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        long wait = ZentMillisecondsToNextTimer(ZentCurrentQueue());
        if (wait < 0 || wait > kPollMilliseconds) {
            wait = kPollMilliseconds;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(wait, 1L)));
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
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    if (msg->hwnd == nullptr) {
        return 0;
    }
    auto it = queue.windows.find(msg->hwnd);
    if (it == queue.windows.end()) {
        return 0;
    }
    WNDPROC proc = it->second;
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
