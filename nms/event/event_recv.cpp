#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "nms/event/event_client.h"

namespace {

// Reads that an interrupting signal ends are retried, up to this many reads in all.
constexpr int kReadAttempts = 50;

// The process-wide receive state. Bytes read from the socket land in `buffer`; a message
// that is whole in it goes straight to the caller's destination. A message split across
// reads is gathered in `partial` until it is whole, so that a receive ending with
// would-block loses nothing and the next call (with any destination) carries on.
struct ReceiveState {
    BYTE buffer[NMS_RECEIVE_BUFFER_SIZE];
    DWORD readPos = 0;
    DWORD unread = 0;
    std::vector<BYTE> partial;
    std::uint64_t skipRemaining = 0;  // bytes of a refused message still to drop

    void Reset() {
        readPos = 0;
        unread = 0;
        partial.clear();
        partial.shrink_to_fit();
        skipRemaining = 0;
    }
    // Moves up to `count` unread bytes into `partial`.
    void Take(std::size_t count) {
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, unread));
        partial.insert(partial.end(), buffer + readPos, buffer + readPos + n);
        readPos += n;
        unread -= n;
    }
    void Drop(std::uint64_t count) {
        const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(count, unread));
        readPos += n;
        unread -= n;
        skipRemaining -= n;
    }
};

std::mutex receiveLock;
ReceiveState state;

// The whole length of the message whose header starts at `header` (20 bytes present).
std::uint64_t MessageLength(const BYTE* header) {
    DWORD body;
    std::memcpy(&body, header, sizeof body);
    return static_cast<std::uint64_t>(ntohl(body)) + NMS_HEADER_SIZE;
}

bool WholeMessageBuffered() {
    return state.unread >= NMS_HEADER_SIZE &&
           MessageLength(state.buffer + state.readPos) <= state.unread;
}

// One read into the (empty) receive buffer. Returns NMS_OK with bytes unread, or the
// call's result: NMS_EVENT_WOULD_BLOCK, NMS_EVENT_ERR_CLOSED, a WinSock error number.
LONG ReadSocket(SOCKET s) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const int received = recv(s, reinterpret_cast<char*>(state.buffer),
                                  static_cast<int>(sizeof state.buffer), 0);
        if (received > 0) {
            state.readPos = 0;
            state.unread = static_cast<DWORD>(received);
            return NMS_OK;
        }
        if (received == 0) {
            state.Reset();
            return NMS_EVENT_ERR_CLOSED;
        }
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            return NMS_EVENT_WOULD_BLOCK;
        }
        if (error != WSAEINTR) {
            state.Reset();
            return error;
        }
    }
    state.Reset();
    return WSAEINTR;
}

// Runs the receive with the record's notification off. REQUIRES: receiveLock held.
LONG ReceiveLocked(SOCKET s, BYTE* destination, DWORD size) {
    for (;;) {
        if (state.skipRemaining > 0) {
            state.Drop(state.skipRemaining);
        }
        if (state.skipRemaining == 0) {
            if (state.partial.empty() && WholeMessageBuffered()) {
                const std::uint64_t length = MessageLength(state.buffer + state.readPos);
                if (length > size) {
                    state.skipRemaining = length;
                    state.Drop(length);
                    return NMS_EVENT_ERR_TOO_LONG;
                }
                std::memcpy(destination, state.buffer + state.readPos, length);
                state.readPos += static_cast<DWORD>(length);
                state.unread -= static_cast<DWORD>(length);
                return NMS_OK;
            }
            if (state.partial.size() < NMS_HEADER_SIZE) {
                state.Take(NMS_HEADER_SIZE - state.partial.size());
            }
            if (state.partial.size() >= NMS_HEADER_SIZE) {
                const std::uint64_t length = MessageLength(state.partial.data());
                if (length > size) {
                    state.skipRemaining = length - state.partial.size();
                    state.partial.clear();
                    state.Drop(state.skipRemaining);
                    return NMS_EVENT_ERR_TOO_LONG;
                }
                state.Take(static_cast<std::size_t>(length) - state.partial.size());
                if (state.partial.size() == length) {
                    std::memcpy(destination, state.partial.data(), state.partial.size());
                    state.partial.clear();
                    return NMS_OK;
                }
            }
        }
        // Everything buffered is taken: the message needs more bytes from the socket.
        if (const LONG result = ReadSocket(s); result != NMS_OK) {
            return result;
        }
    }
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
    const bool needsRead =
        !(state.skipRemaining == 0 && state.partial.empty() && WholeMessageBuffered());
    if (notifying && needsRead && WSAAsyncSelect(sock->Socket, nullptr, 0, 0) != 0) {
        return NMS_ERR_GENERIC;
    }
    LONG result = ReceiveLocked(sock->Socket, static_cast<BYTE*>(destination), size);
    if (notifying && needsRead &&
        WSAAsyncSelect(sock->Socket, sock->NotifyWindow, sock->NotifyMessage, sock->NotifyEvents) !=
            0 &&
        result == NMS_OK) {
        result = NMS_ERR_GENERIC;
    }
    if (result == NMS_OK && another != nullptr && state.skipRemaining == 0 &&
        WholeMessageBuffered()) {
        *another = TRUE;
    }
    return result;
}
