/*
 * Switches window notification of socket events on and off for notify-mode endpoints, and receives
 * single datagrams as decoded PDUs. Both switches share one helper that checks the endpoint.
 * Receiving does not check the mode; it decodes the message wrapper first and then the PDU inside
 * it.
 */
#include <cstdlib>
#include <cstring>

#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_send_queue.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr int kReceiveBufferSize = 4096;

// A failing WSAAsyncSelect returns the raw Winsock error, so callers can see codes other than the
// NMS_SNMP_* ones.
LONG Select(SnmpEndpoint* endpoint, UINT message, LONG events) {
    if (endpoint == nullptr || endpoint->socket == 0) {
        return NMS_SNMP_ERR_NO_ENDPOINT;
    }
    if (endpoint->mode != SNMP_MODE_NOTIFY) {
        return NMS_SNMP_ERR_MODE;
    }
    if (WSAAsyncSelect(endpoint->socket, endpoint->notifyWindow, message, events) == SOCKET_ERROR) {
        return WSAGetLastError();
    }
    return NMS_SNMP_OK;
}

}  // namespace

LONG nms_snmp_async_select(SnmpEndpoint* endpoint) noexcept {
    // The null test is needed here because the argument is evaluated before Select makes its own
    // check.
    return Select(endpoint, endpoint != nullptr ? endpoint->notifyMessage : 0, FD_READ | FD_WRITE);
}

LONG nms_snmp_async_stop(SnmpEndpoint* endpoint) noexcept {
    // An event mask of 0 cancels notification for the socket; the socket itself stays open.
    return Select(endpoint, 0, 0);
}

LONG nms_snmp_receive(SnmpEndpoint* endpoint, DWORD* from, SnmpPdu** pdu) noexcept {
    if (endpoint == nullptr || endpoint->socket == 0) {
        return NMS_SNMP_ERR_NO_ENDPOINT;
    }
    if (pdu == nullptr) {
        return NMS_SNMP_ERR_NO_PDU;
    }
    *pdu = nullptr;
    char buffer[kReceiveBufferSize];
    sockaddr_in sender{};
    int senderLength = sizeof sender;
    const int n = recvfrom(endpoint->socket, buffer, sizeof buffer, 0,
                           reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEINTR) {
            return NMS_SNMP_ERR_INTERRUPTED;
        }
        // Would-block means that no datagram was waiting, so it gets its own code apart from real
        // receive failures.
        return error == WSAEWOULDBLOCK ? NMS_SNMP_ERR_WOULD_BLOCK : NMS_SNMP_ERR_RECEIVE;
    }
    // The datagram in a block of its own size, as every receive of the engine keeps it.
    BYTE* bytes = static_cast<BYTE*>(std::malloc(n > 0 ? static_cast<std::size_t>(n) : 1));
    // An empty datagram asks for 1 byte, because malloc(0) may return null and would look like
    // exhausted memory here.
    if (bytes == nullptr) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    std::memcpy(bytes, buffer, static_cast<std::size_t>(n));
    SnmpMessage* message = nullptr;
    LONG status = NMS_SNMP_OK;
    if (snmp_message_decode(bytes, static_cast<DWORD>(n), &message) != SNMP_CODER_OK) {
        status = NMS_SNMP_ERR_MSG_DECODE;
    } else if (snmp_pdu_decode(message->pdu, message->pduLength, pdu) != SNMP_CODER_OK) {
        *pdu = nullptr;
        status = NMS_SNMP_ERR_PDU_DECODE;
    }
    snmp_message_free(message);
    // The decoded PDU does not keep its input, so the datagram can be released on success too.
    std::free(bytes);
    // The sender, in network byte order, is stored only after both decoding steps succeed;
    // otherwise *from keeps its old value.
    if (status == NMS_SNMP_OK && from != nullptr) {
        *from = sender.sin_addr.s_addr;
    }
    return status;
}
