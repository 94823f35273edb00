#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/message.h"
#include "platform/winsock/winsock.h"
#include "platform/winsock/winsock_internal.h"
#include "platform/winsock/winsock_sys.h"

namespace {

// One WSAAsyncSelect registration. `armed` holds the events that may be posted now; an
// event leaves it when posted and comes back with the call that re-enables it. The
// registration belongs to the socket, as on the platform: closing the socket on any thread
// ends it. Its readiness is checked on `owner`, the thread of its window (windows are
// known only to their own thread).
struct Registration {
    SOCKET socket;
    HWND window;
    UINT message;
    LONG events;
    LONG armed;
    bool connecting;
    std::thread::id owner;
};

// Process-wide, so that a close on any thread removes the registration before the
// descriptor number can be handed to another socket.
std::mutex registrationsLock;

std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations;
    return registrations;
}

// The number of registrations, stored under the lock after every change: a receive on a
// process with none (the usual case) re-enables nothing without taking the lock.
std::atomic<std::size_t> registrationCount{0};

// REQUIRES: registrationsLock held.
void NoteRegistrationCount() {
    registrationCount.store(Registrations().size(), std::memory_order_release);
}

// REQUIRES: registrationsLock held.
Registration* Find(SOCKET s) {
    for (auto& registration : Registrations()) {
        if (registration.socket == s) {
            return &registration;
        }
    }
    return nullptr;
}

struct PendingPost {
    HWND window;
    UINT message;
    SOCKET socket;
    LPARAM lParam;
};

void Post(std::vector<PendingPost>& posts, const Registration& r, LONG event, int error) {
    posts.push_back({r.window, r.message, r.socket, WSAMAKESELECTREPLY(event, error)});
}

// REQUIRES: registrationsLock held.
void PollLocked(std::vector<PendingPost>& posts) {
    const std::thread::id self = std::this_thread::get_id();
    for (auto& r : Registrations()) {
        if (r.owner != self) {
            continue;
        }
        const int fd = static_cast<int>(r.socket);
        zent_sys::Readiness ready;
        if (!zent_sys::Poll(fd, &ready)) {
            continue;
        }
        const LONG wanted = r.events & r.armed;
        if (r.connecting) {
            if (ready.writable || ready.error || ready.hangup) {
                r.connecting = false;
                const int error = ZentWsaErrorFromErrno(zent_sys::PendingError(fd));
                if ((wanted & FD_CONNECT) != 0) {
                    Post(posts, r, FD_CONNECT, error);
                    r.armed &= ~FD_CONNECT;
                }
                if (error != 0) {
                    continue;
                }
            } else {
                continue;
            }
        }
        const bool stream = zent_sys::IsStream(fd);
        if (stream && zent_sys::IsListening(fd)) {
            if ((wanted & FD_ACCEPT) != 0 && ready.readable) {
                Post(posts, r, FD_ACCEPT, 0);
                r.armed &= ~FD_ACCEPT;
            }
            continue;
        }
        std::uint32_t waiting = 0;
        const bool hasData =
            ready.readable &&
            (!stream || (zent_sys::BytesReadable(fd, &waiting) == 0 && waiting > 0));
        if ((wanted & FD_READ) != 0 && hasData) {
            Post(posts, r, FD_READ, 0);
            r.armed &= ~FD_READ;
        }
        if ((wanted & FD_WRITE) != 0 && ready.writable && !ready.hangup) {
            Post(posts, r, FD_WRITE, 0);
            r.armed &= ~FD_WRITE;
        }
        // The close comes after the data: only once nothing is left to read.
        if (stream && (wanted & FD_CLOSE) != 0 && (ready.hangup || ready.error) && !hasData) {
            const int error = ready.error ? ZentWsaErrorFromErrno(zent_sys::PendingError(fd)) : 0;
            Post(posts, r, FD_CLOSE, error);
            r.armed &= ~FD_CLOSE;
        }
    }
}

// Runs at the start of every queue read on every thread. The messages are posted once the
// lock is released, so a window procedure may call WSAAsyncSelect or closesocket.
void PollRegistrations() {
    std::vector<PendingPost> posts;
    {
        std::lock_guard<std::mutex> hold(registrationsLock);
        if (Registrations().empty()) {
            return;
        }
        PollLocked(posts);
    }
    for (const PendingPost& post : posts) {
        PostMessageA(post.window, post.message, post.socket, post.lParam);
    }
}

}  // namespace

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events) {
    if (!ZentRequireStartup()) {
        return SOCKET_ERROR;
    }
    if (s == INVALID_SOCKET || s > static_cast<SOCKET>(0x7fffffff)) {
        return ZentFail(WSAENOTSOCK);
    }
    const int fd = static_cast<int>(s);
    if (events == 0 || window == nullptr) {
        {
            std::lock_guard<std::mutex> hold(registrationsLock);
            std::erase_if(Registrations(), [&](const Registration& r) { return r.socket == s; });
            NoteRegistrationCount();
        }
        return zent_sys::SetNonBlocking(fd, true) == 0 ? 0 : ZentFailFromErrno();
    }
    if (!IsWindow(window)) {
        return ZentFail(WSAEINVAL);
    }
    if (zent_sys::SetNonBlocking(fd, true) != 0) {
        return ZentFailFromErrno();
    }
    ZentAddQueueSource(&PollRegistrations);
    Registration fresh{s, window, message, events, events, false, std::this_thread::get_id()};
    {
        std::lock_guard<std::mutex> hold(registrationsLock);
        if (Registration* existing = Find(s)) {
            fresh.connecting = existing->connecting;
            *existing = fresh;
        } else {
            Registrations().push_back(fresh);
            NoteRegistrationCount();
        }
    }
    WSASetLastError(0);
    return 0;
}

void ZentAsyncReenable(SOCKET s, LONG events) {
    // A socket registered after this look was not registered when the receive ran.
    if (registrationCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::lock_guard<std::mutex> hold(registrationsLock);
    if (Registration* r = Find(s)) {
        r->armed |= events;
    }
}

void ZentAsyncForget(SOCKET s) {
    std::lock_guard<std::mutex> hold(registrationsLock);
    std::erase_if(Registrations(), [&](const Registration& r) { return r.socket == s; });
    NoteRegistrationCount();
}

void ZentAsyncNoteConnecting(SOCKET s) {
    std::lock_guard<std::mutex> hold(registrationsLock);
    if (Registration* r = Find(s)) {
        r->connecting = true;
    }
}

bool ZentAsyncIsRegistered(SOCKET s) {
    std::lock_guard<std::mutex> hold(registrationsLock);
    return Find(s) != nullptr;
}
