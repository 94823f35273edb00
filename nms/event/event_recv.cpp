#include <mutex>

#include "nms/event/event_client.h"
#include "nms/event/event_connection.h"

namespace {

static_assert(NmsMessageAssembler::kBufferSize == NMS_RECEIVE_BUFFER_SIZE);

using Clock = std::chrono::steady_clock;

// Reads that an interrupting signal ends are retried, up to this many reads in all.
constexpr int kReadAttempts = 50;

std::mutex receiveLock;
NmsMessageAssembler assembler;  // the process-wide receive buffer and assembly

// Waits until `s` is readable or `deadline` passes. 1 readable, 0 not by then, or
// SOCKET_ERROR.
int ReadableBy(SOCKET s, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    const long long micros = left.count() > 0 ? left.count() : 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    const timeval limit{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
    return select(0, &readable, nullptr, nullptr, &limit);
}

// One read step: waits for bytes no longer than the deadline, so a peer that stops
// half-way through a message never holds the caller in a blocking read.
NmsStreamReader SocketReader(SOCKET s, Clock::time_point deadline) {
    return [s, deadline](BYTE* buffer, DWORD capacity, DWORD* count) -> LONG {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            const int ready = ReadableBy(s, deadline);
            if (ready == 0) {
                return NMS_EVENT_WOULD_BLOCK;
            }
            if (ready == SOCKET_ERROR) {
                return WSAGetLastError();
            }
            const int received =
                recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
            if (received > 0) {
                *count = static_cast<DWORD>(received);
                return NMS_OK;
            }
            if (received == 0) {
                return NMS_EVENT_ERR_CLOSED;
            }
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                return NMS_EVENT_WOULD_BLOCK;
            }
            if (error != WSAEINTR) {
                return error;
            }
        }
        return WSAEINTR;
    };
}

}  // namespace

LONG nms_event_recv_until(NmsSocket* sock, void* destination, DWORD size, BOOL* another,
                          Clock::time_point deadline) {
    if (another != nullptr) {
        *another = FALSE;
    }
    if (sock == nullptr || destination == nullptr) {
        return NMS_ERR_GENERIC;
    }
    if (sock->Protocol != IPPROTO_TCP) {
        return NMS_EVENT_ERR_PROTOCOL;
    }
    const NmsConnectionKey connection = nms_connection_key(sock->Socket);
    std::lock_guard<std::mutex> hold(receiveLock);
    const bool notifying =
        sock->NotifyWindow != nullptr && sock->NotifyMessage != 0 && sock->NotifyEvents != 0;
    // A whole buffered message needs no read, so the notification is left as it is.
    const bool switchOff = notifying && !assembler.WholeMessageBuffered(connection);
    if (switchOff && WSAAsyncSelect(sock->Socket, nullptr, 0, 0) != 0) {
        return NMS_ERR_GENERIC;
    }
    LONG result = assembler.Next(connection, static_cast<BYTE*>(destination), size,
                                 SocketReader(sock->Socket, deadline));
    // Switched back on after a failure too, so the window keeps hearing of the socket.
    if (switchOff &&
        WSAAsyncSelect(sock->Socket, sock->NotifyWindow, sock->NotifyMessage, sock->NotifyEvents) !=
            0 &&
        result == NMS_OK) {
        result = NMS_ERR_GENERIC;
    }
    if (result == NMS_OK && another != nullptr && assembler.WholeMessageBuffered(connection)) {
        *another = TRUE;
    }
    return result;
}

LONG nms_event_recv(NmsSocket* sock, void* destination, DWORD size, BOOL* another) {
    // Reads only what has arrived: the caller waits for the socket (select or a window
    // notification) and comes back for the rest.
    return nms_event_recv_until(sock, destination, size, another, Clock::now());
}

void nms_event_recv_forget(SOCKET s) {
    std::lock_guard<std::mutex> hold(receiveLock);
    assembler.Forget(s);
}
