/*
 * Opens the sockets behind an NmsSocket record, either bound to a local port or connected to a
 * remote host. Both calls first go through PrepareRecord, which settles the socket type, protocol
 * number and port from the settings, and then look up the host for the address. The handle is
 * stored in the record as soon as the socket exists, and a later failure closes it and sets it
 * back to 0.
 */
#include <cstdlib>
#include <cstring>

#include "nms/event/event_client.h"
#include "nms/event/event_socket_setup.h"
#include "nms/settings/resolve_host.h"

namespace {

void CloseRecordSocket(NmsSocket* sock) {
    closesocket(sock->Socket);
    sock->Socket = 0;
}

}  // namespace

LONG nms_event_prepare_socket(NmsSocket* sock, int* type) {
    std::memset(&sock->Address, 0, sizeof sock->Address);
    if (sock->Protocol == IPPROTO_TCP) {
        *type = SOCK_STREAM;
    } else if (sock->Protocol == IPPROTO_UDP) {
        char protocol[10];
        nms_config_get(NMS_CFG_UDP_PROTOCOL, protocol, sizeof protocol);
        // The record's protocol is replaced by the configured number, and later tests of
        // sock->Protocol see that one; the usual 17 equals IPPROTO_UDP.
        sock->Protocol = std::atoi(protocol);
        *type = SOCK_DGRAM;
    } else {
        return NMS_ERR_GENERIC;
    }
    // Without a port setting the port stays 0, which lets bind choose a free one.
    if (sock->PortSetting == 0) {
        sock->Address.sin_port = 0;
        return NMS_OK;
    }
    char port[10];
    if (nms_config_get(sock->PortSetting, port, sizeof port) != NMS_OK) {
        return NMS_ERR_UNKNOWN_SERVICE;
    }
    // Text that is not a number also gives 0 and is reported as a zero port.
    const int value = std::atoi(port);
    if (value == 0) {
        return NMS_ERR_PORT_ZERO;
    }
    sock->Address.sin_port = htons(static_cast<USHORT>(value));
    return NMS_OK;
}

void nms_event_copy_host(char (&out)[65], const char* text, std::size_t width) {
    const std::size_t length = strnlen(text, width < 63 ? width : 63);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

namespace {

// The start both calls share: the record's socket type, and its host text (at most 63
// characters) ready for the look-up.
LONG PrepareRecord(NmsSocket* sock, int* type, char (&host)[65]) {
    if (sock == nullptr) {
        return NMS_ERR_GENERIC;
    }
    if (const LONG result = nms_event_prepare_socket(sock, type); result != NMS_OK) {
        return result;
    }
    nms_event_copy_host(host, sock->Host, sizeof sock->Host);
    return NMS_OK;
}

}  // namespace

LONG nms_socket_create(NmsSocket* sock, LONG backlog) {
    int type = 0;
    char host[65];
    if (const LONG result = PrepareRecord(sock, &type, host); result != NMS_OK) {
        return result;
    }
    // The look-up supplies only the address family, since the socket is bound to all local
    // addresses; a host that does not resolve still fails the call.
    const hostent* resolved = gethostbyname(host);
    if (resolved == nullptr) {
        return NMS_ERR_GENERIC;
    }
    sock->Address.sin_addr.s_addr = htonl(INADDR_ANY);
    sock->Address.sin_family = resolved->h_addrtype;

    const SOCKET s = socket(sock->Address.sin_family, type, sock->Protocol);
    if (s == INVALID_SOCKET) {
        return NMS_ERR_SOCKET;
    }
    sock->Socket = s;
    if (bind(s, reinterpret_cast<const sockaddr*>(&sock->Address), sizeof sock->Address) ==
        SOCKET_ERROR) {
        // The error is read before the socket is closed, because closesocket may change it.
        const LONG result =
            WSAGetLastError() == WSAEADDRINUSE ? NMS_ERR_ADDRESS_IN_USE : NMS_ERR_BIND;
        CloseRecordSocket(sock);
        return result;
    }
    // A negative backlog gives a bound socket that does not listen; datagram sockets skip this
    // whatever the backlog.
    if (backlog >= 0 && type == SOCK_STREAM && listen(s, backlog) == SOCKET_ERROR) {
        CloseRecordSocket(sock);
        return NMS_ERR_LISTEN;
    }
    // When port 0 was asked for, this is how the record learns the port the system chose. It is
    // already in network order.
    sockaddr_in bound{};
    int length = sizeof bound;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == SOCKET_ERROR) {
        CloseRecordSocket(sock);
        return NMS_ERR_GENERIC;
    }
    sock->Address.sin_port = bound.sin_port;
    return NMS_OK;
}

LONG nms_socket_connect(NmsSocket* sock) {
    int type = 0;
    char host[65];
    if (const LONG result = PrepareRecord(sock, &type, host); result != NMS_OK) {
        return result;
    }
    const hostent* resolved = nms_resolve_host(host);
    if (resolved == nullptr || resolved->h_addr_list[0] == nullptr) {
        return NMS_ERR_GENERIC;
    }
    std::memcpy(&sock->Address.sin_addr, resolved->h_addr_list[0], sizeof(in_addr));
    sock->Address.sin_family = resolved->h_addrtype;

    const SOCKET s = socket(sock->Address.sin_family, type, sock->Protocol);
    if (s == INVALID_SOCKET) {
        return NMS_ERR_GENERIC;
    }
    sock->Socket = s;
    if (connect(s, reinterpret_cast<const sockaddr*>(&sock->Address), sizeof sock->Address) ==
        SOCKET_ERROR) {
        // The raw Winsock error is returned here, so callers may see codes other than the NMS
        // ones.
        const LONG error = WSAGetLastError();
        CloseRecordSocket(sock);
        return error;
    }
    const BOOL on = TRUE;
    // Keep-alive probes let an idle connection notice a vanished peer. The result is ignored, as
    // the connection works without them.
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    return NMS_OK;
}
