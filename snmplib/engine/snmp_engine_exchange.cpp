#include "snmplib/engine/snmp_engine_exchange.h"

#include <cstdlib>
#include <cstring>

#include "nms/timer/timer.h"
#include "platform/win32/message.h"
#include "platform/win32/tick.h"
#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine_startup.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr USHORT kAgentPort = 161;
constexpr int kReceiveBufferSize = 4096;
// Notices of a wait without an answer come about once a second.
constexpr DWORD kNoticeIntervalMs = 1000;
// The longest the wait blocks in select before it looks at the thread's messages again:
// short enough that the 500 ms timer ticks are dispatched in time, long enough that a
// wait costs next to no processor time.
constexpr DWORD kSliceMs = 100;

bool AllPrintable(const BYTE* bytes, DWORD length) {
    for (DWORD i = 0; i < length; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    }
    return true;
}

LONG SendDatagram(const SnmpEndpoint* endpoint, const SnmpTarget* target,
                  const SnmpDatagram* datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kAgentPort);
    to.sin_addr.s_addr = target->address;
    int sent = sendto(endpoint->socket, reinterpret_cast<const char*>(datagram->bytes),
                      static_cast<int>(datagram->length), 0, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    if (sent != SOCKET_ERROR)
        return NMS_SNMP_OK;
    return WSAGetLastError() == WSAEINTR ? NMS_SNMP_ERR_INTERRUPTED : NMS_SNMP_ERR_SEND;
}

// One datagram, read into a buffer on the waiting thread's stack, and its sender.
struct Received {
    BYTE bytes[kReceiveBufferSize];
    DWORD length = 0;
    DWORD from = 0;  // IPv4 address, network order
};

LONG ReceiveDatagram(const SnmpEndpoint* endpoint, Received* out) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    int n = recvfrom(endpoint->socket, reinterpret_cast<char*>(out->bytes), sizeof out->bytes, 0,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error == WSAEINTR)
            return NMS_SNMP_ERR_INTERRUPTED;
        if (error == WSAEWOULDBLOCK)
            return NMS_SNMP_ERR_WOULD_BLOCK;
        return NMS_SNMP_ERR_RECEIVE;
    }
    out->length = static_cast<DWORD>(n);
    out->from = from.sin_addr.s_addr;
    return NMS_SNMP_OK;
}

void Notify(const SnmpCallback* callback, LONG status, SnmpTarget* target,
            SnmpRequestContext* context, SnmpPdu* response) {
    callback->function(status, target, context, response, callback->userValue);
}

LONG WaitTimerFired(HWND, UINT, LONG handle, DWORD, DWORD_PTR userValue) {
    *reinterpret_cast<volatile LONG*>(userValue) = 1;
    return nms_timer_cancel(handle);
}

// How one wait ended.
enum class WaitEnd {
    kAnswered,  // *result holds the exchange's result (the callback has been called)
    kTimedOut,  // the attempt's time is up
    kFailed,    // *result holds the failure status
};

// Looks at one datagram: an answer ends the exchange, anything not meant for this request
// is dropped and the wait goes on.
bool HandleDatagram(SnmpRequestContext* context, SnmpTarget* target, const SnmpCallback* callback,
                    DWORD batchSize, const Received& datagram, LONG* result) {
    // Only the agent we asked may answer, and only it may fail the request with a broken
    // datagram: whatever comes from elsewhere is ignored unread.
    if (datagram.from != target->address)
        return false;
    SnmpMessageParts message{};
    if (snmp_message_split(datagram.bytes, datagram.length, &message) != SNMP_CODER_OK) {
        Notify(callback, NMS_SNMP_ERR_MSG_DECODE, target, context, nullptr);
        *result = NMS_SNMP_ERR_MSG_DECODE;
        return true;
    }
    SnmpPdu* response = nullptr;
    LONG decoded = snmp_pdu_decode(message.pdu, message.pduLength, &response);
    if (decoded != SNMP_CODER_OK) {
        Notify(callback, NMS_SNMP_ERR_PDU_DECODE, target, context, nullptr);
        *result = NMS_SNMP_ERR_PDU_DECODE;
        return true;
    }
    if (response->type != SNMP_PDU_RESPONSE || response->requestId != context->request->requestId) {
        snmp_pdu_free(response);
        return false;
    }
    WORD type = context->request->type;
    if ((response->errorStatus == SNMP_ERR_TOOBIG ||
         response->errorStatus == SNMP_ERR_NOSUCHNAME) &&
        (type == SNMP_PDU_GET || type == SNMP_PDU_GETNEXT) && batchSize != 1) {
        *result = response->errorStatus;
        snmp_pdu_free(response);
        return true;
    }
    Notify(callback, NMS_SNMP_OK, target, context, response);
    *result = NMS_SNMP_OK;
    return true;
}

// What one look at the socket found.
enum class Look {
    kIdle,      // nothing readable
    kNothing,   // a datagram that is not the answer was read and dropped
    kAnswered,  // *result holds the exchange's result (the callback has been called)
    kFailed,    // *result holds the failure status (SOCKET_ERROR: select failed)
};

// Waits up to sliceMs for the socket to become readable and reads one datagram.
Look LookAtSocket(SnmpRequestContext* context, SnmpTarget* target, const SnmpCallback* callback,
                  DWORD batchSize, DWORD sliceMs, LONG* result) {
    SnmpEndpoint* endpoint = context->endpoint;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(endpoint->socket, &readable);
    timeval limit{static_cast<long>(sliceMs / 1000), static_cast<long>(sliceMs % 1000) * 1000};
    int ready = select(0, &readable, nullptr, nullptr, &limit);
    if (ready == SOCKET_ERROR) {
        *result = SOCKET_ERROR;
        return Look::kFailed;
    }
    if (ready == 0)
        return Look::kIdle;
    Received datagram;
    LONG received = ReceiveDatagram(endpoint, &datagram);
    // Readable is no promise: a datagram dropped on reading (bad checksum) leaves nothing.
    if (received == NMS_SNMP_ERR_WOULD_BLOCK)
        return Look::kIdle;
    if (received != NMS_SNMP_OK) {
        Notify(callback, received, target, context, nullptr);
        *result = received;
        return Look::kAnswered;
    }
    if (HandleDatagram(context, target, callback, batchSize, datagram, result))
        return Look::kAnswered;
    return Look::kNothing;
}

// Most datagrams read without waiting once the time is up, so that an answer that came as
// the timer fired still counts, while a flood cannot hold the wait open.
constexpr int kLastLookDatagrams = 64;

// Waits for the answer to the datagram just sent, dispatching the thread's messages, for
// target->timeout seconds: until the timer service fires the wait's timer or the tick count
// reaches the time-out, whichever comes first. The service looks at its timers only every
// NMS_TIMER_TICK_MS, so a time-out between two of its ticks would otherwise wait for the
// next one; and on a thread whose service ticks do not come, the tick count alone ends it.
WaitEnd Wait(SnmpRequestContext* context, SnmpTarget* target, const SnmpCallback* callback,
             DWORD batchSize, LONG* result) {
    // A time-out of 0 would arm a timer that never fires: every attempt waits at least a
    // second.
    unsigned long long seconds =
        target->timeout > 0 ? static_cast<unsigned long long>(target->timeout) : 1;
    unsigned long long interval = seconds * 1000;
    if (interval > 0x7FFFFFFFull - NMS_TIMER_TICK_MS)
        interval = 0x7FFFFFFFull - NMS_TIMER_TICK_MS;
    volatile LONG fired = 0;
    LONG timer = 0;
    const DWORD started = GetTickCount();
    const DWORD limitMs = static_cast<DWORD>(interval);
    // Most answers come within the first look at the socket: the timer is armed only when
    // the wait goes on past it, for what is left of the attempt's time, so that an answered
    // exchange neither starts nor stops the timer service.
    auto arm = [&]() {
        if (timer != 0)
            return true;
        const DWORD spent = GetTickCount() - started;
        const DWORD left = spent < interval ? static_cast<DWORD>(interval) - spent : 1;
        timer = nms_timer_create(nullptr, 0, left, &WaitTimerFired, 0,
                                 reinterpret_cast<DWORD_PTR>(&fired));
        return timer != 0;
    };
    // Every way out below cancels the timer unless it has fired (its callback cancelled it
    // then, and the handle may already belong to another timer), and stops the timer
    // service when nothing else uses it: nothing of a finished request stays armed.
    auto finish = [&](WaitEnd end) {
        if (timer != 0 && !fired)
            nms_timer_cancel(timer);
        nms_timer_stop_if_idle();
        return end;
    };
    auto timeIsUp = [&](DWORD now) { return fired || now - started >= limitMs; };
    // The time is up: look at the socket once more, without waiting, before giving up.
    auto lastLook = [&]() {
        for (int i = 0; i < kLastLookDatagrams; ++i) {
            switch (LookAtSocket(context, target, callback, batchSize, 0, result)) {
                case Look::kAnswered:
                    return finish(WaitEnd::kAnswered);
                case Look::kFailed:
                    return finish(WaitEnd::kFailed);
                case Look::kNothing:
                    continue;  // the answer may be queued behind it
                case Look::kIdle:
                    break;
            }
            break;
        }
        return finish(WaitEnd::kTimedOut);
    };

    DWORD lastNotice = started;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit belongs to the thread's own loop: put it back and give up.
                PostQuitMessage(static_cast<int>(msg.wParam));
                WSASetLastError(0);
                *result = SOCKET_ERROR;
                return finish(WaitEnd::kFailed);
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // One reading of the clock serves the whole pass: the time-out, the notice and the
        // slice are all worked out from it.
        const DWORD now = GetTickCount();
        if (timeIsUp(now))
            return lastLook();

        DWORD sinceNotice = now - lastNotice;
        DWORD slice = sinceNotice >= kNoticeIntervalMs ? 0 : kNoticeIntervalMs - sinceNotice;
        if (slice > kSliceMs)
            slice = kSliceMs;
        // Wakes at the time-out itself rather than up to a slice after it.
        const DWORD waited = now - started;
        if (waited < limitMs && slice > limitMs - waited)
            slice = limitMs - waited;
        switch (LookAtSocket(context, target, callback, batchSize, slice, result)) {
            case Look::kAnswered:
                return finish(WaitEnd::kAnswered);
            case Look::kFailed:
                return finish(WaitEnd::kFailed);
            case Look::kNothing:
            case Look::kIdle:
                break;
        }
        if (!arm()) {
            *result = NMS_SNMP_ERR_TIMER;
            return finish(WaitEnd::kFailed);
        }
        // Datagrams that are not the answer do not hold back the still-waiting notice: a
        // flood of them must not keep the caller from cancelling.
        if (GetTickCount() - lastNotice < kNoticeIntervalMs)
            continue;
        // Sent even as the time runs out, so that a wait of a whole number of notice
        // intervals gives each of them; the next pass ends the wait.
        lastNotice = GetTickCount();
        Notify(callback, NMS_SNMP_NOTICE_WAITING, target, context, nullptr);
        if (context->request->requestId == 0) {
            *result = NMS_SNMP_ERR_CANCELLED;
            return finish(WaitEnd::kFailed);
        }
    }
}

}  // namespace

LONG snmp_engine_encode(SnmpPdu* request, const SnmpTarget* target, SnmpDatagram* out) noexcept {
    out->bytes = nullptr;
    out->length = 0;
    if (target->communityKind < 1 || target->communityKind > 2)
        return NMS_SNMP_ERR_BAD_TARGET;
    DWORD length = static_cast<DWORD>(target->communityLength);
    SnmpOctets* community = nullptr;
    // A printable community goes into the message as it is, under the same length limit as
    // any octet string built here.
    SnmpOctets plain{target->community, length};
    if (AllPrintable(target->community, length)) {
        if (length >= SNMP_MAX_BUILD_LENGTH)
            return NMS_SNMP_ERR_NO_MEMORY;
        community = &plain;
    } else {
        // Hex text is read up to its terminating NUL; bound the read by the length given.
        char text[SNMP_MAX_BUILD_LENGTH + 1];
        DWORD n = length < SNMP_MAX_BUILD_LENGTH ? length : SNMP_MAX_BUILD_LENGTH;
        std::memcpy(text, target->community, n);
        text[n] = '\0';
        community = snmp_octets_from_hex(text);
        if (community == nullptr)
            return NMS_SNMP_ERR_BAD_TARGET;
    }
    const LONG status =
        snmp_pdu_encode_message_into(request, SNMP_VERSION_1, community, out->room,
                                     SnmpDatagram::kRoom, &out->bytes, &out->length);
    if (community != &plain)
        snmp_octets_free(community);
    if (status != SNMP_CODER_OK)
        return NMS_SNMP_ERR_PDU_ENCODE;
    return NMS_SNMP_OK;
}

void snmp_engine_release(SnmpDatagram* datagram) noexcept {
    if (datagram == nullptr)
        return;
    if (datagram->bytes != datagram->room)
        std::free(datagram->bytes);
    datagram->bytes = nullptr;
    datagram->length = 0;
}

LONG snmp_engine_exchange(SnmpRequestContext* context, SnmpTarget* target,
                          const SnmpDatagram* datagram, const SnmpCallback* callback,
                          DWORD batchSize) noexcept {
    SnmpEndpoint* endpoint = context->endpoint;
    DWORD attempt = 0;
    for (;;) {
        if (target->retries < attempt) {
            Notify(callback, NMS_SNMP_ERR_NO_ANSWER, target, context, nullptr);
            return NMS_SNMP_ERR_NO_ANSWER;
        }
        ++attempt;
        LONG status = SendDatagram(endpoint, target, datagram);
        if (status != NMS_SNMP_OK)
            return status;

        LONG result = NMS_SNMP_OK;
        switch (Wait(context, target, callback, batchSize, &result)) {
            case WaitEnd::kAnswered:
                return result;
            case WaitEnd::kFailed:
                if (result != SOCKET_ERROR)
                    return result;  // timer, cancellation
                if (endpoint->kind == SNMP_ENDPOINT_PLAIN)
                    return NMS_SNMP_ERR_INTERRUPTED;
                if (WSAGetLastError() == WSAEINTR) {
                    snmp_engine_cleanup_after_interruption();
                    return NMS_SNMP_ERR_INTERRUPTED;
                }
                return NMS_SNMP_ERR_WAIT;
            case WaitEnd::kTimedOut:
                break;
        }
        if (target->retries >= attempt) {
            Notify(callback, NMS_SNMP_NOTICE_RESEND, target, context, nullptr);
            if (context->request->requestId == 0)
                return NMS_SNMP_ERR_CANCELLED;
        }
    }
}
