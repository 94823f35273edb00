#include <mutex>

#include "nms/event/event_assembly.h"
#include "nms/event/event_client.h"

namespace {

static_assert(NmsMessageAssembler::kBufferSize == NMS_RECEIVE_BUFFER_SIZE);

// Reads that an interrupting signal ends are retried, up to this many reads in all.
constexpr int kReadAttempts = 50;

std::mutex receiveLock;
NmsMessageAssembler assembler;  // the process-wide receive buffer and assembly

NmsStreamReader SocketReader(SOCKET s) {
    return [s](BYTE* buffer, DWORD capacity, DWORD* count) -> LONG {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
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

LONG nms_event_recv(NmsSocket* sock, void* destination, DWORD size, BOOL* another) {
    if (another != nullptr) {
        *another = FALSE;
    }
    if (sock == nullptr || destination == nullptr) {
        return NMS_ERR_GENERIC;
    }
    if (sock->Protocol != IPPROTO_TCP) {
        return NMS_EVENT_ERR_PROTOCOL;
    }
    std::lock_guard<std::mutex> hold(receiveLock);
    const bool notifying =
        sock->NotifyWindow != nullptr && sock->NotifyMessage != 0 && sock->NotifyEvents != 0;
    // A whole buffered message needs no read, so the notification is left as it is.
    const bool switchOff = notifying && !assembler.WholeMessageBuffered();
    if (switchOff && WSAAsyncSelect(sock->Socket, nullptr, 0, 0) != 0) {
        return NMS_ERR_GENERIC;
    }
    LONG result = assembler.Next(static_cast<BYTE*>(destination), size, SocketReader(sock->Socket));
    // Switched back on after a failure too, so the window keeps hearing of the socket.
    if (switchOff &&
        WSAAsyncSelect(sock->Socket, sock->NotifyWindow, sock->NotifyMessage, sock->NotifyEvents) !=
            0 &&
        result == NMS_OK) {
        result = NMS_ERR_GENERIC;
    }
    if (result == NMS_OK && another != nullptr && assembler.WholeMessageBuffered()) {
        *another = TRUE;
    }
    return result;
}
