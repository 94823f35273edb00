#include "platform/win32/window.h"

#include <atomic>

#include "platform/win32/message_queue.h"

namespace {

// Handles count up and are never reused, so a handle kept after DestroyWindow stays
// invalid instead of naming some later window.
std::atomic<UINT_PTR> g_lastWindow{0x10000};

WNDPROC LiveProc(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    auto& windows = ZentCurrentQueue().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second;
}

}  // namespace

HWND ZentCreateWindow(WNDPROC proc) {
    if (proc == nullptr) {
        return nullptr;
    }
    const UINT_PTR value = g_lastWindow.fetch_add(4) + 4;
    HWND window = reinterpret_cast<HWND>(value);
    ZentCurrentQueue().windows.emplace(window, proc);
    return window;
}

BOOL DestroyWindow(HWND window) {
    WNDPROC proc = LiveProc(window);
    if (proc == nullptr) {
        return FALSE;
    }
    proc(window, WM_DESTROY, 0, 0);
    // The procedure may have destroyed the window itself; look it up again.
    ZentThreadQueue& queue = ZentCurrentQueue();
    queue.windows.erase(window);
    ZentKillWindowTimers(queue, window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return LiveProc(window) != nullptr ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = LiveProc(window);
    return proc == nullptr ? 0 : proc(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
