// Endpoints in modes 3 and 4 against Net-SNMP's snmpd: datagrams through the send queue,
// answers read with nms_snmp_receive, readiness posted to a window.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "platform/win32/message.h"
#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/engine/snmp_send_queue.h"
#include "snmplib/text/snmp_engine_status.h"
#include "tests/snmplib/engine/trap_addresses.h"
#include "tests/support/agent_environment.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_prefix.h"

namespace trap_test {
namespace {

using zent_test::EngineIs;

// WM_USER starts the range left to an application's own messages, so the number cannot clash with
// a system message. Open gives it to the endpoint and EndpointWndProc filters on it; both must use
// the same value.
constexpr UINT kSocketMessage = WM_USER + 77;
const char kSysName[] = "1.3.6.1.2.1.1.5.0";

// State shared between a test and its window procedure, which receives no pointer to the fixture.
// No lock is needed: the procedure runs when PumpUntil dispatches messages on the test's own
// thread. The log owns the PDUs in answers until TearDown frees them, while endpoint is only
// borrowed from the fixture.
struct WindowLog {
    std::vector<LONG> events;
    SnmpEndpoint* endpoint = nullptr;
    std::vector<SnmpPdu*> answers;
    bool flushOnWrite = false;
};
WindowLog g_log;

// The host side of a mode-4 endpoint: flushes the queue on FD_WRITE, reads on FD_READ.
LRESULT CALLBACK EndpointWndProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message != kSocketMessage) {
        return 0;
    }
    // Winsock packs the event into the low word of lParam, so one message number serves both
    // FD_READ and FD_WRITE.
    const LONG event = WSAGETSELECTEVENT(lParam);
    g_log.events.push_back(event);
    if (event == FD_WRITE && g_log.flushOnWrite) {
        // TRUE tells the queue that the flush comes from a readiness notice. With FALSE a queue
        // marked not ready sends nothing.
        nms_snmp_queue_flush(TRUE);
    }
    // With no endpoint set, the procedure only logs the event. When a receive fails, nothing is
    // stored, so the size of answers counts PDUs really read.
    if (event == FD_READ && g_log.endpoint != nullptr) {
        DWORD from = 0;
        SnmpPdu* pdu = nullptr;
        if (nms_snmp_receive(g_log.endpoint, &from, &pdu) == NMS_SNMP_OK) {
            g_log.answers.push_back(pdu);
        }
    }
    return 0;
}

class QueueNotifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        // The log outlives each fixture, so events and flags of the previous test are dropped
        // here. The assignment frees no PDU; TearDown has to do that first.
        g_log = WindowLog{};
        community_ = "public";
        target_.address = inet_addr(kSnmpdAddress);
        target_.timeout = 1;
        target_.communityKind = 2;
        // The target borrows the buffer of community_, so the string must not be changed or
        // resized while the target is in use. The length leaves out the terminating zero: 6 for
        // "public".
        target_.community = reinterpret_cast<BYTE*>(community_.data());
        target_.communityLength = static_cast<SHORT>(community_.size());
    }
    void TearDown() override {
        for (SnmpPdu* pdu : g_log.answers) {
            nms_snmp_free_pdu(pdu);
        }
        g_log.answers.clear();
        // A test that never opened an endpoint still has the zero-initialised one, and there is
        // nothing to close. The endpoint goes before the window, so that no open socket still
        // names a destroyed window.
        if (endpoint_.socket != 0) {
            nms_snmp_close(&endpoint_);
        }
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        // Injected faults and the send queue belong to no fixture: a fault not yet used up or an
        // entry still queued would otherwise disturb the next test's sends and counts.
        ZentClearRawFaults();
        nms_snmp_queue_clear();
        // Winsock counts its startups, so each needs its own cleanup. started_ grows only after a
        // successful open.
        for (int i = 0; i < started_; ++i) {
            WSACleanup();
        }
    }
    void Open(LONG mode) {
        endpoint_ = SnmpEndpoint{};
        endpoint_.mode = mode;
        endpoint_.startup = 1;
        endpoint_.kind = SNMP_ENDPOINT_UDP;
        // The window and message must be in place before nms_snmp_open: the tests expect notices
        // from a freshly opened endpoint without calling nms_snmp_async_select first.
        if (mode == SNMP_MODE_NOTIFY) {
            window_ = ZentCreateWindow(&EndpointWndProc);
            endpoint_.notifyWindow = window_;
            endpoint_.notifyMessage = kSocketMessage;
        }
        ASSERT_THAT(nms_snmp_open(&endpoint_), EngineIs(NMS_SNMP_OK));
        ++started_;
    }
    // The fixture keeps ownership through requests_, so tests must not free the returned PDU. It
    // stays valid to the end of the test, for comparing request ids with the answers.
    SnmpPdu* Get(const char* oid) {
        SnmpPdu* pdu = nullptr;
        EXPECT_THAT(nms_snmp_make_request(SNMP_PDU_GET, nullptr, &pdu), EngineIs(NMS_SNMP_OK));
        EXPECT_THAT(nms_snmp_add_var(pdu, oid, nullptr), EngineIs(NMS_SNMP_OK));
        requests_.emplace_back(pdu);
        return pdu;
    }
    // Waits for a datagram without reading it. The limit is split into seconds and microseconds:
    // 300 ms becomes 0 s and 300000 us. A time-out gives 0 and an error SOCKET_ERROR, so both
    // count as not readable. Winsock ignores the first argument of select.
    bool Readable(int timeoutMs) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(static_cast<int>(endpoint_.socket), &readable);
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return select(0, &readable, nullptr, nullptr, &limit) == 1;
    }
    // The count is the total in the log, not the number of new answers: after one answer,
    // PumpUntil(2, ...) waits for one more. Running out of time is not reported, so callers check
    // the log themselves.
    void PumpUntil(std::size_t answers, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (g_log.answers.size() < answers && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Looks only at the first variable and reads its value as octets, so it suits answers to a
    // single string variable. A PDU without variables or without octets gives an empty string.
    static std::string Text(const SnmpPdu* pdu) {
        const SnmpOctets* octets = pdu->first != nullptr ? pdu->first->value.octets : nullptr;
        return octets != nullptr
                   ? std::string(reinterpret_cast<const char*>(octets->bytes), octets->length)
                   : std::string();
    }

    zent_test::TempPrefix prefix_;
    std::string community_;
    SnmpTarget target_{};
    SnmpEndpoint endpoint_{};
    HWND window_ = nullptr;
    int started_ = 0;
    struct PduDeleter {
        void operator()(SnmpPdu* pdu) const { nms_snmp_free_pdu(pdu); }
    };
    std::vector<std::unique_ptr<SnmpPdu, PduDeleter>> requests_;
};

TEST_F(QueueNotifyTest, QueuedGetIsAnsweredThroughReceive) {
    Open(SNMP_MODE_QUEUED);
    SnmpPdu* get = Get(kSysName);
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, get, nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(nms_snmp_queue_count(), 0) << "sent at once";
    ASSERT_TRUE(Readable(5000)) << "no answer from snmpd";
    DWORD from = 0;
    SnmpPdu* answer = nullptr;
    // A successful receive hands the PDU to the caller, who frees it.
    ASSERT_THAT(nms_snmp_receive(&endpoint_, &from, &answer), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(from, inet_addr(kSnmpdAddress));
    EXPECT_EQ(answer->type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(answer->requestId, get->requestId);
    EXPECT_EQ(Text(answer), "zent-snmpd");
    nms_snmp_free_pdu(answer);
    // Nothing more: the receive of a non-blocking read says so.
    ULONG on = 1;
    ASSERT_EQ(ioctlsocket(endpoint_.socket, FIONBIO, &on), 0);
    EXPECT_THAT(nms_snmp_receive(&endpoint_, &from, &answer), EngineIs(NMS_SNMP_ERR_WOULD_BLOCK));
    // The variable still held the PDU freed above, so null here shows that a failed receive resets
    // its output.
    EXPECT_EQ(answer, nullptr);
}

TEST_F(QueueNotifyTest, WindowHearsReadinessAndReadsTheAnswer) {
    Open(SNMP_MODE_NOTIFY);
    g_log.endpoint = &endpoint_;
    SnmpPdu* get = Get(kSysName);
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, get, nullptr), EngineIs(NMS_SNMP_OK));
    PumpUntil(1, 5000);
    ASSERT_EQ(g_log.answers.size(), 1u);
    EXPECT_EQ(g_log.answers[0]->requestId, get->requestId);
    EXPECT_EQ(Text(g_log.answers[0]), "zent-snmpd");
    EXPECT_NE(std::find(g_log.events.begin(), g_log.events.end(), FD_WRITE), g_log.events.end());
    EXPECT_NE(std::find(g_log.events.begin(), g_log.events.end(), FD_READ), g_log.events.end());

    // Switched off, the window hears nothing of the next answer.
    ASSERT_THAT(nms_snmp_async_stop(&endpoint_), EngineIs(NMS_SNMP_OK));
    g_log.events.clear();
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, Get(kSysName), nullptr),
                EngineIs(NMS_SNMP_OK));
    // The answer must already be at the socket; otherwise the silence checked below could merely
    // mean that it was late.
    ASSERT_TRUE(Readable(5000));
    // Only one answer is in the log, so this pumps for the full 300 ms and gives a stray notice
    // time to appear.
    PumpUntil(2, 300);
    EXPECT_TRUE(g_log.events.empty());
    // And on again, it hears of the answer still waiting.
    ASSERT_THAT(nms_snmp_async_select(&endpoint_), EngineIs(NMS_SNMP_OK));
    PumpUntil(2, 5000);
    EXPECT_EQ(g_log.answers.size(), 2u);
}

TEST_F(QueueNotifyTest, WouldBlockKeepsTheEntryUntilAFlushFromTheNotification) {
    Open(SNMP_MODE_NOTIFY);
    g_log.endpoint = &endpoint_;
    g_log.flushOnWrite = true;
    SnmpPdu* first = Get(kSysName);
    SnmpPdu* second = Get("1.3.6.1.2.1.1.6.0");
    // The fault hits a single send, so the later flush gets through without clearing it. The
    // blocked request still returns NMS_SNMP_OK, because its datagram is kept for later.
    ZentFailRawCall(ZentRawCall::SendTo, EAGAIN);
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, first, nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_TRUE(nms_snmp_queue_not_ready());
    EXPECT_EQ(nms_snmp_queue_count(), 1) << "the blocked datagram stays at the head";
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, second, nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(nms_snmp_queue_count(), 2) << "the next one queues behind it";
    // No messages have been dispatched yet, so the window cannot have flushed and the counts up to
    // here depend on the calls alone.
    EXPECT_EQ(nms_snmp_queue_flush(FALSE), 0);
    EXPECT_EQ(nms_snmp_queue_count(), 2) << "no flush while not ready, unless from a notice";

    // The window's FD_WRITE notice flushes; both go out in order and are answered.
    PumpUntil(2, 5000);
    EXPECT_EQ(nms_snmp_queue_count(), 0);
    EXPECT_FALSE(nms_snmp_queue_not_ready());
    ASSERT_EQ(g_log.answers.size(), 2u);
    EXPECT_EQ(g_log.answers[0]->requestId, first->requestId);
    EXPECT_EQ(g_log.answers[1]->requestId, second->requestId);
}

TEST_F(QueueNotifyTest, FailedSendIsDroppedAndReported) {
    Open(SNMP_MODE_QUEUED);
    // Unlike EAGAIN, this error is final: the entry leaves the queue, the caller gets the error,
    // and the queue is not marked as waiting for readiness.
    ZentFailRawCall(ZentRawCall::SendTo, ENETUNREACH);
    EXPECT_THAT(nms_snmp_request(&endpoint_, &target_, Get(kSysName), nullptr),
                EngineIs(NMS_SNMP_ERR_SEND));
    EXPECT_EQ(nms_snmp_queue_count(), 0);
    EXPECT_FALSE(nms_snmp_queue_not_ready());
}

TEST_F(QueueNotifyTest, NotificationSwitchesNeedAModeFourEndpoint) {
    EXPECT_THAT(nms_snmp_async_select(nullptr), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    EXPECT_THAT(nms_snmp_async_stop(nullptr), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    Open(SNMP_MODE_QUEUED);
    EXPECT_THAT(nms_snmp_async_select(&endpoint_), EngineIs(NMS_SNMP_ERR_MODE));
    EXPECT_THAT(nms_snmp_async_stop(&endpoint_), EngineIs(NMS_SNMP_ERR_MODE));
    DWORD from = 0;
    // The endpoint is open here, so the refusal comes from the missing place for the PDU. The
    // zero-initialised endpoint below has a valid place but no socket.
    EXPECT_THAT(nms_snmp_receive(&endpoint_, &from, nullptr), EngineIs(NMS_SNMP_ERR_NO_PDU));
    SnmpEndpoint closed{};
    SnmpPdu* pdu = nullptr;
    EXPECT_THAT(nms_snmp_receive(&closed, &from, &pdu), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    // Closing a queued endpoint empties the queue.
    ZentFailRawCall(ZentRawCall::SendTo, EAGAIN);
    ASSERT_THAT(nms_snmp_request(&endpoint_, &target_, Get(kSysName), nullptr),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(nms_snmp_queue_count(), 1);
    EXPECT_THAT(nms_snmp_close(&endpoint_), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(nms_snmp_queue_count(), 0);
}

}  // namespace
}  // namespace trap_test
