/*
 * Sends UDP datagrams in the order they were added, through one process-wide list that keeps those
 * a socket cannot take yet. Adding puts a copy at the tail and flushes under the same lock, so a
 * datagram normally leaves during the call that brought it. While notReady is set the list is not
 * empty: the blocked entry stays at the head until a flush from a notification retries it or the
 * queue is cleared.
 */
#include "snmplib/engine/snmp_send_queue.h"

#include <cstring>
#include <mutex>
#include <new>

#include "platform/afx/coll_list.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr USHORT kAgentPort = 161;

// Owns bytes, allocated with new[]. The endpoint is a copy of the caller's record, but its socket
// handle still names the caller's socket.
struct QueuedDatagram {
    SnmpEndpoint endpoint;
    BYTE* bytes;
    DWORD count;
    sockaddr_in destination;
};

std::mutex queueLock;
CPtrList* udp_send_queue = nullptr;  // of QueuedDatagram*, created on first use
bool notReady = false;

void Release(QueuedDatagram* entry) {
    delete[] entry->bytes;
    delete entry;
}

// REQUIRES: queueLock held.
LONG FlushLocked(BOOL fromNotification) {
    LONG result = 0;
    if (udp_send_queue == nullptr) {
        return result;
    }
    while (!udp_send_queue->IsEmpty()) {
        if (fromNotification) {
            notReady = false;
        } else if (notReady) {
            return 0;
        }
        // The head is only read here and removed after the send, so a datagram that would block
        // keeps its place.
        auto* entry = static_cast<QueuedDatagram*>(udp_send_queue->GetHead());
        const int sent = sendto(entry->endpoint.socket, reinterpret_cast<const char*>(entry->bytes),
                                static_cast<int>(entry->count), 0,
                                reinterpret_cast<const sockaddr*>(&entry->destination),
                                sizeof entry->destination);
        if (sent == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                notReady = true;
                return 0;
            }
            // Any other error drops the entry below, so one datagram that cannot be sent does not
            // hold up those behind it.
            result = error;
        } else {
            // Forgets the error of an earlier entry. A nonzero result therefore belongs to the
            // last entry in the list, which after nms_snmp_queue_add is the datagram just added.
            result = 0;
        }
        udp_send_queue->RemoveHead();
        Release(entry);
    }
    return result;
}

}  // namespace

LONG nms_snmp_queue_add(const SnmpEndpoint* endpoint, const BYTE* datagram, DWORD count,
                        const sockaddr_in* destination) noexcept {
    if (endpoint == nullptr || datagram == nullptr || destination == nullptr) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    std::lock_guard<std::mutex> hold(queueLock);
    if (udp_send_queue == nullptr) {
        udp_send_queue = new (std::nothrow) CPtrList(10);
        if (udp_send_queue == nullptr) {
            return NMS_SNMP_ERR_NO_MEMORY;
        }
    }
    auto* entry = new (std::nothrow) QueuedDatagram{*endpoint, nullptr, count, *destination};
    if (entry == nullptr) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    // A count of 0 still gets a one-byte block; the entry keeps the real count and is sent as an
    // empty datagram.
    entry->bytes = new (std::nothrow) BYTE[count > 0 ? count : 1];
    if (entry->bytes == nullptr) {
        delete entry;
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    std::memcpy(entry->bytes, datagram, count);
    try {
        udp_send_queue->AddTail(entry);
    } catch (const std::bad_alloc&) {
        // The entry is not in the list yet, so it must be freed here.
        Release(entry);
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    return FlushLocked(FALSE);
}

LONG nms_snmp_queue_flush(BOOL fromNotification) noexcept {
    std::lock_guard<std::mutex> hold(queueLock);
    return FlushLocked(fromNotification);
}

void nms_snmp_queue_clear() noexcept {
    std::lock_guard<std::mutex> hold(queueLock);
    if (udp_send_queue == nullptr) {
        return;
    }
    while (!udp_send_queue->IsEmpty()) {
        Release(static_cast<QueuedDatagram*>(udp_send_queue->RemoveTail()));
    }
    delete udp_send_queue;
    udp_send_queue = nullptr;
    // Nothing waits for a socket any more: the next datagram goes out at once.
    notReady = false;
}

LONG nms_snmp_queue_count() noexcept {
    std::lock_guard<std::mutex> hold(queueLock);
    return udp_send_queue == nullptr ? 0 : static_cast<LONG>(udp_send_queue->GetCount());
}

BOOL nms_snmp_queue_not_ready() noexcept {
    std::lock_guard<std::mutex> hold(queueLock);
    return notReady ? TRUE : FALSE;
}

LONG snmp_engine_queue_datagram(const SnmpEndpoint* endpoint, DWORD targetAddress,
                                const BYTE* datagram, DWORD count) noexcept {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kAgentPort);
    // The address is already in network order and is stored as it is; only the port is converted.
    to.sin_addr.s_addr = targetAddress;
    const LONG result = nms_snmp_queue_add(endpoint, datagram, count, &to);
    // 0 covers both a datagram sent and one left waiting behind a blocked send.
    if (result == 0 || result == NMS_SNMP_ERR_NO_MEMORY) {
        return result;
    }
    return result == WSAEINTR ? NMS_SNMP_ERR_INTERRUPTED : NMS_SNMP_ERR_SEND;
}
