// The capture of the debugger output channel on Windows. OutputDebugStringA raises its
// text to the process as an exception before it goes to a debugger; a first-chance
// handler takes a copy for the active captures and lets the exception go on, so the text
// still reaches a debugger when one listens. This sees what every module of the process
// writes, whichever copy of the platform it was built with.
#include "platform/win32/debug.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

#ifndef DBG_PRINTEXCEPTION_C
#define DBG_PRINTEXCEPTION_C 0x40010006L
#endif

std::mutex g_lock;
std::vector<std::string> g_captures;  // innermost last
PVOID g_handler = nullptr;

LONG CALLBACK TakeDebugText(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != static_cast<DWORD>(DBG_PRINTEXCEPTION_C) ||
        record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    const std::size_t limit = static_cast<std::size_t>(record->ExceptionInformation[0]);
    if (text != nullptr) {
        const std::string copy(text, strnlen(text, limit));
        std::lock_guard<std::mutex> hold(g_lock);
        for (std::string& capture : g_captures) {
            capture += copy;
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ZentDebugCaptureBegin() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_handler == nullptr) {
        g_handler = AddVectoredExceptionHandler(1, &TakeDebugText);
    }
    g_captures.emplace_back();
}

std::string ZentDebugCaptureEnd() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_captures.empty()) {
        return "";
    }
    std::string text = std::move(g_captures.back());
    g_captures.pop_back();
    return text;
}
