// Runs a library call while collecting what it writes on the debugger output channel, so
// that a failure can be reported with the library's own reason.
#pragma once

#include <string>

#include "platform/win32/debug.h"

namespace zentctl {

// Calls `call` and returns its result; `trace` receives the channel's text written
// meanwhile, without trailing line breaks (several lines are joined with "; ").
template <typename Call>
int CaptureTrace(Call call, std::string& trace) {
    ZentDebugCaptureBegin();
    int result = call();
    std::string text = ZentDebugCaptureEnd();
    trace.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty()) {
            trace += (trace.empty() ? "" : "; ") + line;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

}  // namespace zentctl
