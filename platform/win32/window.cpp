#include "platform/win32/window.h"

#include <atomic>
#include <thread>
#include <unordered_map>

#include "platform/win32/message_queue.h"

namespace {

// Handles count up and are never reused, so a handle kept after DestroyWindow stays
// invalid instead of naming some later window.
std::atomic<UINT_PTR> g_lastWindow{0x10000};

struct WindowEntry {
    WNDPROC proc;
    std::shared_ptr<ZentThreadQueue> queue;
    std::thread::id thread;
};

// Every live window of the process, so that any thread can post to it or test it.
std::mutex g_windowsLock;
std::unordered_map<HWND, WindowEntry>& Windows() {
    static auto* windows = new std::unordered_map<HWND, WindowEntry>;  // never destroyed:
    return *windows;  // threads may still end after static destructors have run
}

WNDPROC OwnProc(HWND window) {
    ZentWindowRecord record;
    return ZentFindWindow(window, true, &record) ? record.proc : nullptr;
}

}  // namespace

bool ZentFindWindow(HWND window, bool sameThread, ZentWindowRecord* out) {
    if (window == nullptr) {
        return false;
    }
    std::lock_guard hold(g_windowsLock);
    auto it = Windows().find(window);
    if (it == Windows().end() || (sameThread && it->second.thread != std::this_thread::get_id())) {
        return false;
    }
    out->proc = it->second.proc;
    out->queue = it->second.queue;
    return true;
}

void ZentForgetThreadWindows() {
    std::lock_guard hold(g_windowsLock);
    std::erase_if(Windows(), [](const auto& item) {
        return item.second.thread == std::this_thread::get_id();
    });
}

HWND ZentCreateWindow(WNDPROC proc) {
    if (proc == nullptr) {
        return nullptr;
    }
    const UINT_PTR value = g_lastWindow.fetch_add(4) + 4;
    HWND window = reinterpret_cast<HWND>(value);
    std::shared_ptr<ZentThreadQueue> queue = ZentCurrentQueueShared();
    std::lock_guard hold(g_windowsLock);
    Windows().emplace(window, WindowEntry{proc, std::move(queue), std::this_thread::get_id()});
    return window;
}

BOOL DestroyWindow(HWND window) {
    WNDPROC proc = OwnProc(window);
    if (proc == nullptr) {
        return FALSE;
    }
    proc(window, WM_DESTROY, 0, 0);
    // The procedure may have destroyed the window itself already.
    {
        std::lock_guard hold(g_windowsLock);
        Windows().erase(window);
    }
    ZentKillWindowTimers(ZentCurrentQueue(), window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    ZentWindowRecord record;
    return ZentFindWindow(window, false, &record) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = OwnProc(window);
    return proc == nullptr ? 0 : proc(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
