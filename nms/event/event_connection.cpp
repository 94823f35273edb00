/*
 * Builds the key that tells one connection from a later one on the same socket number, and closes
 * sockets after discarding what was kept for them.
 */
#include "nms/event/event_connection.h"

NmsConnectionKey nms_connection_key(SOCKET s) {
    NmsConnectionKey key;
    key.socket = s;
    sockaddr_in local{};
    int length = sizeof local;
    if (s != 0 && s != INVALID_SOCKET &&
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != SOCKET_ERROR) {
        key.localAddress = local.sin_addr.s_addr;
        key.localPort = local.sin_port;
    }
    return key;
}

void nms_event_forget(SOCKET s) {
    nms_queue_drop(s);
    nms_event_recv_forget(s);
}

void nms_event_close(NmsSocket* sock) {
    if (sock == nullptr || sock->Socket == 0) {
        return;
    }
    // Dropped before the number is released: another socket may take it at once.
    nms_event_forget(sock->Socket);
    closesocket(sock->Socket);
    // A repeated close of this NmsSocket then returns at the check above.
    sock->Socket = 0;
}
