#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "nms/event/event_client.h"
#include "nms/event/event_connection.h"

namespace {

static_assert(NmsMessageAssembler::kBufferSize == NMS_RECEIVE_BUFFER_SIZE);

using Clock = std::chrono::steady_clock;

// Reads that an interrupting signal ends are retried, up to this many reads in all.
constexpr int kReadAttempts = 50;

// The receive state of one connection. Its lock is held for a whole receive, which may
// wait (up to the caller's deadline) for the connection's bytes.
struct ReceiveSlot {
    std::mutex lock;
    NmsMessageAssembler assembler;
};

// Connections that keep bytes between calls, at most NMS_EVENT_MAX_CONNECTIONS. A slot
// is made for a receive and dropped after it when nothing is kept, so only connections
// with a message under way hold one; threads reading different connections never wait
// for each other.
std::mutex tableLock;
std::vector<std::pair<NmsConnectionKey, std::shared_ptr<ReceiveSlot>>> slots;

// REQUIRES: tableLock held.
void EraseWhere(const std::function<bool(const NmsConnectionKey&)>& gone) {
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [&](const auto& entry) { return gone(entry.first); }),
                slots.end());
}

// The slot of `connection`, made when it has none; null when the table is full.
std::shared_ptr<ReceiveSlot> Acquire(const NmsConnectionKey& connection) {
    std::lock_guard<std::mutex> hold(tableLock);
    // Another connection that had this socket number is gone.
    EraseWhere([&](const NmsConnectionKey& key) {
        return key.socket == connection.socket && !(key == connection);
    });
    for (const auto& [key, slot] : slots) {
        if (key == connection) {
            return slot;
        }
    }
    if (slots.size() >= static_cast<std::size_t>(NMS_EVENT_MAX_CONNECTIONS)) {
        // Sockets closed (or renumbered) without a word keep nothing.
        EraseWhere(
            [](const NmsConnectionKey& key) { return !(nms_connection_key(key.socket) == key); });
        if (slots.size() >= static_cast<std::size_t>(NMS_EVENT_MAX_CONNECTIONS)) {
            return nullptr;
        }
    }
    auto slot = std::make_shared<ReceiveSlot>();
    slots.emplace_back(connection, slot);
    return slot;
}

// Drops the slot when it keeps nothing. REQUIRES: slot->lock held.
void Release(const NmsConnectionKey& connection, const std::shared_ptr<ReceiveSlot>& slot) {
    if (!slot->assembler.Empty()) {
        return;
    }
    std::lock_guard<std::mutex> hold(tableLock);
    EraseWhere([&](const NmsConnectionKey& key) { return key == connection; });
}

// Waits until `s` is readable or `deadline` passes. 1 readable, 0 not by then, or
// SOCKET_ERROR.
int ReadableBy(SOCKET s, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    const long long micros = left.count() > 0 ? left.count() : 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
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
    const std::shared_ptr<ReceiveSlot> slot = Acquire(connection);
    if (slot == nullptr) {
        return NMS_EVENT_ERR_TOO_MANY_CONNECTIONS;
    }
    std::lock_guard<std::mutex> hold(slot->lock);
    NmsMessageAssembler& assembler = slot->assembler;
    const bool notifying =
        sock->NotifyWindow != nullptr && sock->NotifyMessage != 0 && sock->NotifyEvents != 0;
    // A whole buffered message needs no read, so the notification is left as it is.
    const bool switchOff = notifying && !assembler.WholeMessageBuffered(connection);
    if (switchOff && WSAAsyncSelect(sock->Socket, nullptr, 0, 0) != 0) {
        Release(connection, slot);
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
    Release(connection, slot);
    return result;
}

LONG nms_event_recv(NmsSocket* sock, void* destination, DWORD size, BOOL* another) {
    // Reads only what has arrived: the caller waits for the socket (select or a window
    // notification) and comes back for the rest.
    return nms_event_recv_until(sock, destination, size, another, Clock::now());
}

void nms_event_recv_forget(SOCKET s) {
    std::lock_guard<std::mutex> hold(tableLock);
    EraseWhere([s](const NmsConnectionKey& key) { return key.socket == s; });
}
