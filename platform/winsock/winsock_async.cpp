#include <cerrno>
#include <vector>

#include "platform/win32/message.h"
#include "platform/winsock/winsock.h"
#include "platform/winsock/winsock_internal.h"
#include "platform/winsock/winsock_sys.h"

namespace {

// One WSAAsyncSelect registration. `armed` holds the events that may be posted now; an
// event leaves it when posted and comes back with the call that re-enables it.
struct Registration {
    SOCKET socket;
    HWND window;
    UINT message;
    LONG events;
    LONG armed;
    bool connecting;
};

std::vector<Registration>& Registrations() {
    thread_local std::vector<Registration> registrations;
    return registrations;
}

Registration* Find(SOCKET s) {
    for (auto& registration : Registrations()) {
        if (registration.socket == s) {
            return &registration;
        }
    }
    return nullptr;
}

void Post(const Registration& r, LONG event, int error) {
    PostMessageA(r.window, r.message, r.socket, WSAMAKESELECTREPLY(event, error));
}

// Runs at the start of every queue read on this thread. Posting does not touch the
// registrations, so walking the live list is safe.
void PollRegistrations() {
    auto& registrations = Registrations();
    if (registrations.empty()) {
        return;
    }
    for (auto& r : registrations) {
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
                    Post(r, FD_CONNECT, error);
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
                Post(r, FD_ACCEPT, 0);
                r.armed &= ~FD_ACCEPT;
            }
            continue;
        }
        std::uint32_t waiting = 0;
        const bool hasData =
            ready.readable &&
            (!stream || (zent_sys::BytesReadable(fd, &waiting) == 0 && waiting > 0));
        if ((wanted & FD_READ) != 0 && hasData) {
            Post(r, FD_READ, 0);
            r.armed &= ~FD_READ;
        }
        if ((wanted & FD_WRITE) != 0 && ready.writable && !ready.hangup) {
            Post(r, FD_WRITE, 0);
            r.armed &= ~FD_WRITE;
        }
        // The close comes after the data: only once nothing is left to read.
        if (stream && (wanted & FD_CLOSE) != 0 && (ready.hangup || ready.error) && !hasData) {
            const int error = ready.error ? ZentWsaErrorFromErrno(zent_sys::PendingError(fd)) : 0;
            Post(r, FD_CLOSE, error);
            r.armed &= ~FD_CLOSE;
        }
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
    auto& registrations = Registrations();
    if (events == 0 || window == nullptr) {
        std::erase_if(registrations, [&](const Registration& r) { return r.socket == s; });
        return zent_sys::SetNonBlocking(fd, true) == 0 ? 0 : ZentFailFromErrno();
    }
    if (!IsWindow(window)) {
        return ZentFail(WSAEINVAL);
    }
    if (zent_sys::SetNonBlocking(fd, true) != 0) {
        return ZentFailFromErrno();
    }
    ZentAddQueueSource(&PollRegistrations);
    Registration fresh{s, window, message, events, events, false};
    if (Registration* existing = Find(s)) {
        fresh.connecting = existing->connecting;
        *existing = fresh;
    } else {
        registrations.push_back(fresh);
    }
    WSASetLastError(0);
    return 0;
}

void ZentAsyncReenable(SOCKET s, LONG events) {
    if (Registration* r = Find(s)) {
        r->armed |= events;
    }
}

void ZentAsyncForget(SOCKET s) {
    std::erase_if(Registrations(), [&](const Registration& r) { return r.socket == s; });
}

void ZentAsyncNoteConnecting(SOCKET s) {
    if (Registration* r = Find(s)) {
        r->connecting = true;
    }
}

bool ZentAsyncIsRegistered(SOCKET s) {
    return Find(s) != nullptr;
}
