#include "platform/win32/debug.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

std::mutex& ChannelMutex() {
    static std::mutex m;
    return m;
}

// Active captures, innermost last. Guarded by ChannelMutex().
std::vector<std::string>& Captures() {
    static std::vector<std::string> captures;
    return captures;
}

// Writes what the descriptor takes without waiting and drops the rest: a tracing thread
// must never stop because nobody reads its output. Pieces of at most PIPE_BUF bytes are
// written whole into a pipe that reported room for them.
void WriteAvailable(int fd, const char* text, size_t length) {
    while (length > 0) {
        struct pollfd ready {};
        ready.fd = fd;
        ready.events = POLLOUT;
        const int polled = ::poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0 || (ready.revents & POLLOUT) == 0) {
            return;
        }
        ssize_t n = ::write(fd, text, std::min<size_t>(length, PIPE_BUF));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nowhere left to report a failing debug channel
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
    if (!text || !*text) {
        return;
    }
    const size_t length = std::strlen(text);
    std::lock_guard<std::mutex> lock(ChannelMutex());
    auto& captures = Captures();
    if (!captures.empty()) {
        for (auto& c : captures) {
            c.append(text, length);
        }
        return;
    }
    const char* log = std::getenv("ZENT_DEBUG_LOG");
    if (log && *log) {
        // O_APPEND keeps lines of several processes sharing one log whole.
        int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd >= 0) {
            WriteAvailable(fd, text, length);
            ::close(fd);
            return;
        }
    }
    WriteAvailable(STDERR_FILENO, text, length);
}

void ZentDebugCaptureBegin() {
    std::lock_guard<std::mutex> lock(ChannelMutex());
    Captures().emplace_back();
}

std::string ZentDebugCaptureEnd() {
    std::lock_guard<std::mutex> lock(ChannelMutex());
    auto& captures = Captures();
    if (captures.empty()) {
        return std::string();
    }
    std::string text = std::move(captures.back());
    captures.pop_back();
    return text;
}
