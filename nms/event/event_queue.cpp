#include <cstring>
#include <mutex>
#include <new>

#include "nms/event/event_client.h"
#include "platform/afx/coll_list.h"

namespace {

// One queued message: a private copy, and how much of it the socket has taken.
struct NmsQueuedSend {
    SOCKET Socket;
    BYTE Message[NMS_QUEUED_MESSAGE_MAX];
    DWORD Length;
    DWORD Sent;
};

std::mutex queueLock;
CPtrList* sendQueue = nullptr;  // of NmsQueuedSend*, created on first use
bool notReady = false;
std::uint64_t bytesCopied = 0;

// Sends the head's unsent part until the queue is empty or the socket refuses.
// REQUIRES: queueLock held.
LONG FlushLocked(BOOL resume) {
    if (sendQueue == nullptr) {
        return NMS_OK;
    }
    while (!sendQueue->IsEmpty()) {
        if (resume) {
            notReady = false;
        } else if (notReady) {
            return NMS_OK;
        }
        auto* node = static_cast<NmsQueuedSend*>(sendQueue->GetHead());
        const int sent =
            send(node->Socket, reinterpret_cast<const char*>(node->Message) + node->Sent,
                 static_cast<int>(node->Length - node->Sent), 0);
        if (sent == SOCKET_ERROR) {
            switch (WSAGetLastError()) {
                case WSAEWOULDBLOCK:
                    notReady = true;
                    return NMS_OK;
                case WSAENETRESET:
                case WSAECONNABORTED:
                case WSAECONNRESET:
                case WSAENOTCONN:
                    return NMS_OK;
                default:
                    return NMS_ERR_GENERIC;
            }
        }
        node->Sent += static_cast<DWORD>(sent);
        if (node->Sent >= node->Length) {
            sendQueue->RemoveHead();
            delete node;
        }
    }
    return NMS_OK;
}

}  // namespace

LONG nms_queue_add(SOCKET s, const void* message, LONG length) {
    if (message == nullptr || length <= 0 || static_cast<DWORD>(length) > NMS_QUEUED_MESSAGE_MAX) {
        return NMS_ERR_GENERIC;
    }
    std::lock_guard<std::mutex> hold(queueLock);
    if (sendQueue == nullptr) {
        sendQueue = new (std::nothrow) CPtrList(10);
        if (sendQueue == nullptr) {
            return NMS_ERR_NO_MEMORY;
        }
    }
    auto* node = new (std::nothrow) NmsQueuedSend;
    if (node == nullptr) {
        return NMS_ERR_NO_MEMORY;
    }
    node->Socket = s;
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
    return FlushLocked(FALSE);
}

LONG nms_queue_flush(BOOL resume) {
    std::lock_guard<std::mutex> hold(queueLock);
    return FlushLocked(resume);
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
    notReady = false;
}

LONG nms_queue_count() {
    std::lock_guard<std::mutex> hold(queueLock);
    return sendQueue == nullptr ? 0 : static_cast<LONG>(sendQueue->GetCount());
}

BOOL nms_queue_not_ready() {
    std::lock_guard<std::mutex> hold(queueLock);
    return notReady ? TRUE : FALSE;
}

std::uint64_t nms_queue_bytes_copied() {
    std::lock_guard<std::mutex> hold(queueLock);
    return bytesCopied;
}
