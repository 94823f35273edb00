#include "platform/win32/console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Written by the signal handler: lock-free, so safe to touch there.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteStopRequest(int signal) {
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

bool ZentIsTerminal(int stream) {
    if (stream != ZENT_STDIN && stream != ZENT_STDOUT && stream != ZENT_STDERR) {
        return false;
    }
    return isatty(stream) == 1;
}

void ZentCatchStopRequests() {
    struct sigaction action {};
    action.sa_handler = &NoteStopRequest;
    sigemptyset(&action.sa_mask);
    // Interrupted calls are resumed by the socket layer; the run notices the request
    // when it next looks.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int ZentStopRequested() {
    return g_stopSignal.load();
}
