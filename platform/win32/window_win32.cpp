// Windows with a window procedure, over the system's window manager: a message-only window
// of one class of ours, whose procedure hands every message to the procedure it was
// created with.
#include "platform/win32/window.h"

#include <mutex>

namespace {

constexpr char kClassName[] = "ZentProcedureWindow";

LRESULT CALLBACK Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (proc == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return proc(window, message, wParam, lParam);
}

bool RegisterOnce() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &Forward;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        registered =
            RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    return registered;
}

}  // namespace

HWND ZentCreateWindow(WNDPROC proc) {
    if (proc == nullptr || !RegisterOnce()) {
        return nullptr;
    }
    return CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(proc));
}
