#include "snmplib/engine/snmp_endpoint.h"

#include <cstdlib>

#include "nms/settings/config.h"
#include "platform/win32/environment.h"
#include "snmplib/engine/snmp_engine_startup.h"
#include "snmplib/engine/snmp_send_queue.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

// Socket 0 means "closed" in an endpoint. Where descriptor 0 is free (standard input
// closed) the first socket would get it; that one is kept aside for good so that no
// endpoint ever holds it.
SOCKET g_reservedZero = INVALID_SOCKET;

SOCKET CreateSocket(int protocol) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, protocol);
    if (s == 0) {
        g_reservedZero = s;
        s = socket(AF_INET, SOCK_DGRAM, protocol);
    }
    return s;
}

LONG SocketFailure(int error) {
    switch (error) {
        case WSAEMFILE:
            return NMS_SNMP_ERR_TOO_MANY_SOCKETS;
        case WSAENETDOWN:
            return NMS_SNMP_ERR_NET_DOWN;
        case WSAENOBUFS:
            return NMS_SNMP_ERR_NO_BUFFERS;
        default:
            return NMS_SNMP_ERR_GENERIC;
    }
}

bool ModeKnown(LONG mode) {
    return mode == SNMP_MODE_BLOCKING || mode == SNMP_MODE_QUEUED || mode == SNMP_MODE_NOTIFY;
}

}  // namespace

LONG nms_snmp_open(SnmpEndpoint* endpoint) noexcept {
    if (endpoint == nullptr)
        return NMS_SNMP_ERR_NO_ENDPOINT;
    if (!ModeKnown(endpoint->mode))
        return NMS_SNMP_ERR_MODE;
    if (endpoint->mode == SNMP_MODE_NOTIFY &&
        (endpoint->notifyWindow == nullptr || endpoint->notifyMessage == 0))
        return NMS_SNMP_ERR_NO_ENDPOINT;
    if (endpoint->kind != SNMP_ENDPOINT_PLAIN && endpoint->kind != SNMP_ENDPOINT_UDP)
        endpoint->kind = SNMP_ENDPOINT_UDP;

    if (endpoint->startup != 0 && snmp_engine_startup() != NMS_SNMP_OK)
        return NMS_SNMP_ERR_STARTUP;

    char protocol[10];
    nms_config_get(NMS_CFG_UDP_PROTOCOL, protocol, sizeof protocol);
    SOCKET s = CreateSocket(std::atoi(protocol));
    if (s == INVALID_SOCKET)
        return SocketFailure(WSAGetLastError());
    // The wait reads only after select reports the socket readable, but readable is no
    // promise (a datagram that fails its checksum is dropped on reading): a receive must
    // never block the thread's message loop.
    ULONG nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        LONG failure = SocketFailure(WSAGetLastError());
        closesocket(s);
        return failure;
    }
    endpoint->socket = s;

    if (endpoint->mode == SNMP_MODE_NOTIFY &&
        WSAAsyncSelect(s, endpoint->notifyWindow, endpoint->notifyMessage, FD_READ | FD_WRITE) ==
            SOCKET_ERROR)
        return NMS_SNMP_ERR_WAIT;

    if (endpoint->debugLevel == 0) {
        char level[16] = {};
        const DWORD length = GetEnvironmentVariableA("NMS_SNMP_DEBUG", level, sizeof level);
        endpoint->debugLevel = length < sizeof level ? static_cast<DWORD>(std::atol(level)) : 0;
    }
    return NMS_SNMP_OK;
}

LONG nms_snmp_close(SnmpEndpoint* endpoint) noexcept {
    if (endpoint == nullptr || endpoint->socket == 0)
        return NMS_SNMP_ERR_NO_ENDPOINT;
    if (!ModeKnown(endpoint->mode))
        return NMS_SNMP_ERR_MODE;
    if (endpoint->mode == SNMP_MODE_QUEUED || endpoint->mode == SNMP_MODE_NOTIFY)
        nms_snmp_queue_clear();
    closesocket(endpoint->socket);
    endpoint->socket = 0;
    return NMS_SNMP_OK;
}
