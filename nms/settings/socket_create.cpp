/*
 * Turns an NmsSocket description into a bound socket. Protocol, service port and host are settled
 * first, so a failure there leaves no socket to close; creation, bind and the optional listen
 * follow. The structure serves as both input and output.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "nms/settings/config.h"
#include "nms/settings/resolve_host.h"
#include "platform/win32/fixed_text.h"

LONG lib_socket_create(NmsSocket* sock, LONG backlog) {
    if (sock == nullptr) {
        return NMS_ERR_GENERIC;
    }
    std::memset(&sock->Address, 0, sizeof sock->Address);

    const char* serviceProtocol = nullptr;
    int type = 0;
    if (sock->Protocol == IPPROTO_TCP) {
        serviceProtocol = "tcp";
        type = SOCK_STREAM;
    } else if (sock->Protocol == IPPROTO_UDP) {
        char protocol[10];
        nms_config_get(NMS_CFG_UDP_PROTOCOL, protocol, sizeof protocol);
        // Set Protocol again before reusing the structure: the configured number replaces
        // IPPROTO_UDP, and 0, which atoi gives for empty text, matches neither branch on a second
        // call.
        sock->Protocol = std::atoi(protocol);
        serviceProtocol = "udp";
        type = SOCK_DGRAM;
    } else {
        return NMS_ERR_GENERIC;
    }

    USHORT port = 0;
    const std::string service(zent_text::GetFixed(sock->ServiceName));
    if (!service.empty()) {
        const servent* entry = getservbyname(service.c_str(), serviceProtocol);
        if (entry == nullptr) {
            return NMS_ERR_UNKNOWN_SERVICE;
        }
        // s_port is already in network order, so it needs no htons before going into sin_port.
        port = static_cast<USHORT>(entry->s_port);
    }

    const std::string host(zent_text::GetFixed(sock->Host));
    const hostent* resolved = nms_resolve_host(host.c_str());
    if (resolved == nullptr) {
        return NMS_ERR_GENERIC;
    }

    sock->Address.sin_family = resolved->h_addrtype;
    sock->Address.sin_port = port;
    sock->Address.sin_addr.s_addr = htonl(INADDR_ANY);

    const SOCKET s = socket(sock->Address.sin_family, type, sock->Protocol);
    if (s == INVALID_SOCKET) {
        return WSAGetLastError();
    }
    // Stored before bind so that the caller can reach the socket when a later step fails.
    sock->Socket = s;
    if (bind(s, reinterpret_cast<const sockaddr*>(&sock->Address), sizeof sock->Address) ==
        SOCKET_ERROR) {
        const int error = WSAGetLastError();
        return error == WSAEADDRINUSE ? NMS_ERR_ADDRESS_IN_USE : error;
    }
    if (backlog >= 0 && type == SOCK_STREAM) {
        listen(s, backlog);  // a socket that cannot listen still serves its other uses
    }
    // With port 0 the system's choice exists only after bind, so it is read back here; just the
    // port is copied.
    sockaddr_in bound{};
    int length = sizeof bound;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == SOCKET_ERROR) {
        return NMS_ERR_GENERIC;
    }
    sock->Address.sin_port = bound.sin_port;
    return NMS_OK;
}
