#include <atomic>

#include "nms/timer/timer_map.h"

namespace {
// Live ScopedTimer objects; the last one to go stops the service.
std::atomic<LONG> g_liveScopedTimers{0};
}  // namespace

ScopedTimer::ScopedTimer(HWND window, DWORD interval, TimerCallback callback, UINT message,
                         DWORD_PTR userValue) {
    ++g_liveScopedTimers;
    Handle = static_cast<WORD>(nms_timer_create(window, 0, interval, callback, message, userValue));
}

ScopedTimer::~ScopedTimer() {
    if (Handle != 0) {
        nms_timer_cancel(Handle);
    }
    Handle = 0;
    if (--g_liveScopedTimers == 0) {
        nms_timer_stop_service();
    }
}
