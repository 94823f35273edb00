#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "nms/event/event_client.h"
#include "nms/event/event_connection.h"
#include "platform/afx/coll_list.h"

namespace {

// One queued message: a private copy, the connection it is for, and how much of it the
// socket has taken.
struct NmsQueuedSend {
    NmsConnectionKey Connection;
    BYTE Message[NMS_QUEUED_MESSAGE_MAX];
    DWORD Length;
    DWORD Sent;
};

std::mutex queueLock;
CPtrList* sendQueue = nullptr;  // of NmsQueuedSend*, created on first use
// Connections whose last send would have blocked: their messages wait for a flush with
// the resume flag; other connections' messages go on.
std::vector<NmsConnectionKey> notReady;
std::uint64_t bytesCopied = 0;

bool Contains(const std::vector<NmsConnectionKey>& keys, const NmsConnectionKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// REQUIRES: queueLock held.
void RemoveNode(POSITION at) {
    delete static_cast<NmsQueuedSend*>(sendQueue->GetAt(at));
    sendQueue->RemoveAt(at);
}

// Removes every node for which `dropped` is true. REQUIRES: queueLock held.
template <typename Predicate>
void DropWhere(Predicate dropped) {
    if (sendQueue == nullptr) {
        return;
    }
    for (POSITION pos = sendQueue->GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        const auto* node = static_cast<const NmsQueuedSend*>(sendQueue->GetNext(pos));
        if (dropped(*node)) {
            RemoveNode(at);
        }
    }
}

// True when `s` can take bytes now. A blocking socket whose peer has stopped reading
// would otherwise hold the caller (and the queue's lock) in send for as long as the peer
// likes; not writable is taken as would-block.
bool WritableNow(SOCKET s) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval now{0, 0};  // not const: some WinSock headers take it so
    return select(0, nullptr, &writable, nullptr, &now) != 0;
}

LONG QueuedFor(const NmsConnectionKey& key) {
    LONG count = 0;
    for (POSITION pos = sendQueue->GetHeadPosition(); pos != nullptr;) {
        if (static_cast<const NmsQueuedSend*>(sendQueue->GetNext(pos))->Connection == key) {
            ++count;
        }
    }
    return count;
}

// Sends the unsent part of each connection's messages in order, until its socket would
// block. A connection that is gone (its socket closed, its number now another socket's)
// or whose send fails loses all its queued messages: they can no longer arrive in order.
// Adds the keys of such connections to *failed. REQUIRES: queueLock held.
void FlushLocked(BOOL resume, std::vector<NmsConnectionKey>* failed) {
    if (sendQueue == nullptr) {
        return;
    }
    if (resume) {
        notReady.clear();
    }
    std::vector<NmsConnectionKey> live;
    for (POSITION pos = sendQueue->GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        auto* node = static_cast<NmsQueuedSend*>(sendQueue->GetNext(pos));
        const NmsConnectionKey key = node->Connection;
        if (Contains(*failed, key)) {
            RemoveNode(at);
            continue;
        }
        if (!Contains(live, key)) {
            if (!(nms_connection_key(key.socket) == key)) {
                failed->push_back(key);
                RemoveNode(at);
                continue;
            }
            live.push_back(key);
        }
        if (Contains(notReady, key)) {
            continue;
        }
        while (node->Sent < node->Length) {
            if (!WritableNow(key.socket)) {
                notReady.push_back(key);
                break;
            }
            const int sent =
                send(key.socket, reinterpret_cast<const char*>(node->Message) + node->Sent,
                     static_cast<int>(node->Length - node->Sent), 0);
            if (sent == SOCKET_ERROR) {
                if (WSAGetLastError() == WSAEWOULDBLOCK) {
                    notReady.push_back(key);
                } else {
                    failed->push_back(key);
                }
                break;
            }
            node->Sent += static_cast<DWORD>(sent);
        }
        if (node->Sent >= node->Length || Contains(*failed, key)) {
            RemoveNode(at);
        }
    }
    // A failed connection waits for nothing any more.
    notReady.erase(std::remove_if(notReady.begin(), notReady.end(),
                                  [&](const NmsConnectionKey& k) { return Contains(*failed, k); }),
                   notReady.end());
}

}  // namespace

LONG nms_queue_add(SOCKET s, const void* message, LONG length) {
    if (message == nullptr || length <= 0 || static_cast<DWORD>(length) > NMS_QUEUED_MESSAGE_MAX) {
        return NMS_ERR_GENERIC;
    }
    const NmsConnectionKey key = nms_connection_key(s);
    std::lock_guard<std::mutex> hold(queueLock);
    if (sendQueue == nullptr) {
        sendQueue = new (std::nothrow) CPtrList(10);
        if (sendQueue == nullptr) {
            return NMS_ERR_NO_MEMORY;
        }
    }
    if (sendQueue->GetCount() >= NMS_QUEUE_MAX_MESSAGES ||
        QueuedFor(key) >= NMS_QUEUE_MAX_PER_CONNECTION) {
        return NMS_EVENT_ERR_QUEUE_FULL;
    }
    auto* node = new (std::nothrow) NmsQueuedSend;
    if (node == nullptr) {
        return NMS_ERR_NO_MEMORY;
    }
    node->Connection = key;
    std::memcpy(node->Message, message, static_cast<std::size_t>(length));
    bytesCopied += static_cast<std::uint64_t>(length);
    node->Length = static_cast<DWORD>(length);
    node->Sent = 0;
    try {
        sendQueue->AddTail(node);
    } catch (const std::bad_alloc&) {
        delete node;
        return NMS_ERR_NO_MEMORY;
    }
    std::vector<NmsConnectionKey> failed;
    FlushLocked(FALSE, &failed);
    return Contains(failed, key) ? NMS_ERR_GENERIC : NMS_OK;
}

LONG nms_queue_flush(BOOL resume) {
    std::lock_guard<std::mutex> hold(queueLock);
    std::vector<NmsConnectionKey> failed;
    FlushLocked(resume, &failed);
    return failed.empty() ? NMS_OK : NMS_ERR_GENERIC;
}

void nms_queue_drop(SOCKET s) {
    std::lock_guard<std::mutex> hold(queueLock);
    DropWhere([s](const NmsQueuedSend& node) { return node.Connection.socket == s; });
    notReady.erase(std::remove_if(notReady.begin(), notReady.end(),
                                  [s](const NmsConnectionKey& k) { return k.socket == s; }),
                   notReady.end());
}

void nms_queue_clear() {
    std::lock_guard<std::mutex> hold(queueLock);
    if (sendQueue == nullptr) {
        return;
    }
    while (!sendQueue->IsEmpty()) {
        delete static_cast<NmsQueuedSend*>(sendQueue->RemoveTail());
    }
    delete sendQueue;
    sendQueue = nullptr;
    notReady.clear();
}

LONG nms_queue_count() {
    std::lock_guard<std::mutex> hold(queueLock);
    return sendQueue == nullptr ? 0 : static_cast<LONG>(sendQueue->GetCount());
}

BOOL nms_queue_not_ready() {
    std::lock_guard<std::mutex> hold(queueLock);
    return notReady.empty() ? FALSE : TRUE;
}

std::uint64_t nms_queue_bytes_copied() {
    std::lock_guard<std::mutex> hold(queueLock);
    return bytesCopied;
}
