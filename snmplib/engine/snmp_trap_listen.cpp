#include "snmplib/engine/snmp_trap_listen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nms/event/event_client.h"
#include "platform/win32/environment.h"
#include "platform/win32/message.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine_startup.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr char kClientName[] = "snmp_api";
// Values of the registration message the daemon expects at offsets 4 and 6.
constexpr WORD kRegistrationValue4 = 17;
constexpr WORD kRegistrationValue6 = 1;
// A forwarded message: the header and one SNMP message of at most a datagram's size.
constexpr DWORD kForwardedMax = NMS_HEADER_SIZE + 4096;
constexpr DWORD kWaitSliceMs = 1000;

void FillEntry(NmsListEntry* entry, const SnmpTrapFilterItem& item) {
    std::memset(entry, 0, sizeof *entry);
    entry->ItemId = static_cast<WORD>(item.matchCode);
    entry->Supplied6 = static_cast<WORD>(item.length);
    entry->ItemKind = static_cast<WORD>(item.kind);
    const auto* data = static_cast<const BYTE*>(item.data);
    const std::size_t length = static_cast<std::size_t>(item.length);
    if (item.kind <= NMS_TRAP_ITEM_LAST_TEXT) {
        entry->HasText = 1;
        // At most the item's own bytes, at most 63 characters, cut at a NUL.
        const std::size_t limit = length < sizeof entry->Text - 1 ? length : sizeof entry->Text - 1;
        const std::size_t text =
            limit > 0 ? strnlen(reinterpret_cast<const char*>(data), limit) : 0;
        std::memcpy(entry->Text, data, text);
    } else {
        // The first four data bytes; a shorter item gives only what it has.
        std::memcpy(&entry->Number, data, length < sizeof(DWORD) ? length : sizeof(DWORD));
    }
}

void StartMessage(NmsEntryListRequest* request, WORD kind) {
    std::memset(request, 0, sizeof *request);
    request->Values[0] = kRegistrationValue4;
    request->Values[1] = kRegistrationValue6;
    request->Values[2] = kind;
    request->HeaderValue = 0xFFFF;
    request->BodyValue = 0xFFFFFFFF;
}

void CloseEndpoint(SnmpEndpoint* endpoint, NmsSocket* sock) {
    nms_event_close(sock);
    endpoint->socket = 0;
}

// Waits until the socket is readable, dispatching the thread's messages at least once a
// second. Returns 1 readable, 0 when the endpoint was closed meanwhile, or a status. The
// reads that follow never wait, so a forwarded message that stops half-way brings the
// listener back here, and window messages keep flowing until the rest comes.
LONG WaitReadable(SnmpEndpoint* endpoint) {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return NMS_SNMP_ERR_WAIT;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (endpoint->socket == 0) {
            return 0;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(static_cast<int>(endpoint->socket), &readable);
        timeval limit{0, static_cast<long>(kWaitSliceMs) * 1000};
        const int ready = select(0, &readable, nullptr, nullptr, &limit);
        if (ready == SOCKET_ERROR) {
            return WSAGetLastError() == WSAEINTR ? NMS_SNMP_ERR_INTERRUPTED : NMS_SNMP_ERR_WAIT;
        }
        if (ready > 0) {
            return 1;
        }
    }
}

// Decodes one forwarded message into a trap PDU and the target it came with. `community`
// holds `communitySize` bytes, enough for any community a forwarded message can carry.
LONG DecodeForwarded(const BYTE* message, DWORD length, SnmpTarget* target, BYTE* community,
                     DWORD communitySize, SnmpPdu** pdu) {
    *pdu = nullptr;
    SnmpMessage* decoded = nullptr;
    if (length < NMS_HEADER_SIZE ||
        snmp_message_decode(message + NMS_HEADER_SIZE, length - NMS_HEADER_SIZE, &decoded) !=
            SNMP_CODER_OK) {
        return NMS_SNMP_ERR_MSG_DECODE;
    }
    if (snmp_pdu_decode(decoded->pdu, decoded->pduLength, pdu) != SNMP_CODER_OK) {
        *pdu = nullptr;
        snmp_message_free(decoded);
        return NMS_SNMP_ERR_PDU_DECODE;
    }
    std::memset(target, 0, sizeof *target);
    const SnmpOctets* name = decoded->community;
    const DWORD n = name == nullptr ? 0 : std::min<DWORD>(name->length, communitySize - 1);
    if (n > 0) {
        std::memcpy(community, name->bytes, n);
    }
    community[n] = '\0';
    target->community = community;
    target->communityLength = static_cast<SHORT>(n);
    target->communityKind = 2;
    if ((*pdu)->agentAddress != nullptr && (*pdu)->agentAddress->length == sizeof(DWORD)) {
        std::memcpy(&target->address, (*pdu)->agentAddress->bytes, sizeof(DWORD));
    }
    snmp_message_free(decoded);
    return NMS_SNMP_OK;
}

// Reads forwarded traps until none is pending; each goes to the callback. A forward that
// does not decode is reported to the callback and passed over: the daemon forwards what
// anyone sends to its port, so one bad datagram must not end the listening for all
// others. A failure of the connection itself ends the listener with its status.
LONG DeliverTraps(SnmpEndpoint* endpoint, NmsSocket* sock, const SnmpCallback* callback) {
    SnmpRequestContext context{endpoint, nullptr};
    BYTE message[kForwardedMax];
    // A community cannot be longer than the forwarded message that carries it.
    BYTE community[kForwardedMax + 1];
    BOOL another = TRUE;
    while (another && endpoint->socket != 0) {
        const LONG received = nms_event_recv(sock, message, sizeof message, &another);
        if (received == NMS_EVENT_WOULD_BLOCK) {
            return NMS_SNMP_OK;  // the rest of the message is still on its way
        }
        if (received == NMS_EVENT_ERR_TOO_LONG) {
            continue;  // skipped; the stream stays in step
        }
        if (received != NMS_OK) {
            callback->function(received, nullptr, &context, nullptr, callback->userValue);
            return received;
        }
        SnmpPdu* pdu = nullptr;
        SnmpTarget target{};
        DWORD body;
        std::memcpy(&body, message, sizeof body);
        const LONG status = DecodeForwarded(message, ntohl(body) + NMS_HEADER_SIZE, &target,
                                            community, sizeof community, &pdu);
        if (status != NMS_SNMP_OK) {
            callback->function(status, nullptr, &context, nullptr, callback->userValue);
            continue;
        }
        callback->function(NMS_SNMP_OK, &target, &context, pdu, callback->userValue);
    }
    return NMS_SNMP_OK;
}

}  // namespace

LONG nms_snmp_trap_listen(SnmpEndpoint* endpoint, const SnmpTrapFilterNode* filters,
                          WORD registrationKind, const SnmpCallback* callback) noexcept {
    if (endpoint == nullptr) {
        return NMS_SNMP_ERR_NO_ENDPOINT;
    }
    if (endpoint->mode != SNMP_MODE_BLOCKING && endpoint->mode != SNMP_MODE_QUEUED) {
        return NMS_SNMP_ERR_MODE;
    }
    if (endpoint->mode == SNMP_MODE_BLOCKING &&
        (callback == nullptr || callback->function == nullptr)) {
        return NMS_SNMP_ERR_NO_CALLBACK;
    }
    if (filters != nullptr && registrationKind != NMS_TRAP_REGISTER_KIND_7 &&
        registrationKind != NMS_TRAP_REGISTER_KIND_8) {
        return NMS_SNMP_ERR_REGISTRATION_KIND;
    }
    if (endpoint->debugLevel == 0) {
        char level[16] = {};
        const DWORD length = GetEnvironmentVariableA("NMS_SNMP_DEBUG", level, sizeof level);
        endpoint->debugLevel = length < sizeof level ? static_cast<DWORD>(std::atol(level)) : 0;
    }
    if (endpoint->startup != 0 && snmp_engine_startup() != NMS_SNMP_OK) {
        return NMS_SNMP_ERR_STARTUP;
    }

    NmsSocket sock{};
    sock.Protocol = IPPROTO_TCP;
    NmsRegisterRequest registration{};
    std::memcpy(registration.AppName, kClientName, sizeof kClientName);
    DWORD registrationId = 0;
    if (nms_event_register(&sock, &registration, &registrationId) != NMS_OK) {
        return NMS_SNMP_ERR_EVENTD_CONNECT;
    }
    endpoint->socket = sock.Socket;

    NmsEntryListRequest request;
    StartMessage(&request, registrationKind);
    for (const SnmpTrapFilterNode* node = filters; node != nullptr; node = node->next) {
        const LONG kind = node->item.kind;
        if (kind < NMS_TRAP_ITEM_FIRST_TEXT || kind > NMS_TRAP_ITEM_LAST_NUMBER) {
            CloseEndpoint(endpoint, &sock);
            return NMS_SNMP_ERR_BAD_FILTER_ITEM;
        }
        FillEntry(&request.Entries[request.Count], node->item);
        if (++request.Count == NMS_MAX_LIST_ENTRIES) {
            if (const LONG status = nms_event_send_list(&sock, &request, registrationId);
                status != NMS_OK) {
                CloseEndpoint(endpoint, &sock);
                return status;
            }
            StartMessage(&request, registrationKind);
        }
    }
    // The remainder, also when it is empty: the last message of a registration always
    // holds fewer than ten entries, so the daemon can tell that no more follow.
    if (const LONG status = nms_event_send_list(&sock, &request, registrationId);
        status != NMS_OK) {
        CloseEndpoint(endpoint, &sock);
        return status;
    }
    if (endpoint->mode == SNMP_MODE_QUEUED) {
        return NMS_SNMP_OK;
    }

    while (endpoint->socket != 0) {
        const LONG ready = WaitReadable(endpoint);
        if (ready == 0) {
            break;
        }
        if (ready != 1) {
            return ready;
        }
        if (const LONG status = DeliverTraps(endpoint, &sock, callback); status != NMS_SNMP_OK) {
            return status;
        }
    }
    return NMS_SNMP_OK;
}
