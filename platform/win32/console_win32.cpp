// The console on Windows: a terminal is a console handle, and the stop requests are the
// console's control events (Ctrl-C, Ctrl-Break, closing the window, log-off, shut-down).
#include "platform/win32/console.h"

#include <atomic>
#include <cstdio>

#include <io.h>

#include "platform/win32/windef.h"

namespace {

std::atomic<int> g_stopRequest{0};

// Reported with the POSIX numbers the callers know: 2 for an interrupt (Ctrl-C), 15 for
// every other request to end.
BOOL WINAPI NoteStopRequest(DWORD event) {
    int none = 0;
    g_stopRequest.compare_exchange_strong(none, event == CTRL_C_EVENT ? 2 : 15);
    return TRUE;
}

}  // namespace

bool ZentIsTerminal(int stream) {
    if (stream != ZENT_STDIN && stream != ZENT_STDOUT && stream != ZENT_STDERR) {
        return false;
    }
    return _isatty(stream) != 0;
}

void ZentCatchStopRequests() {
    SetConsoleCtrlHandler(&NoteStopRequest, TRUE);
}

int ZentStopRequested() {
    return g_stopRequest.load();
}
