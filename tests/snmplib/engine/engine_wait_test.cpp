// The request engine's wait and its answers against the scripted responder: error statuses
// of a batch, an answer that comes as the time runs out, floods, requests on several
// threads, and the edge cases of time-out, empty requests and communities.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "nms/timer/timer.h"
#include "platform/win32/tick.h"
#include "snmplib/engine/snmp_engine.h"
#include "tests/snmplib/engine/engine_responder_fixture.h"
#include "tests/support/status_matchers.h"

namespace engine_test {
namespace {

using zent_test::EngineIs;

using namespace zent_test::script;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back("1.3.6.1.4.1.99999.5." + std::to_string(i) + ".0");
    return names;
}

Pairs Answered(const std::vector<std::string>& names) {
    Pairs pairs;
    for (const auto& n : names)
        pairs.push_back({n, "value of " + n});
    return pairs;
}

TEST_F(EngineResponderTest, AnErrorOfTheSecondBatchReachesTheCallerWithItsIndexInTheWhole) {
    struct Case {
        const char* name;
        LONG errorStatus;
    };
    const Case cases[] = {{"badValue", SNMP_ERR_BADVALUE},
                          {"readOnly", SNMP_ERR_READONLY},
                          {"genErr", SNMP_ERR_GENERR}};
    std::atomic<LONG> answerWith{0};
    SERVE(([&answerWith](const BerPacket& request, int) {
        // The second batch holds the last four names: the third of them is refused.
        if (request.vars.size() == 4)
            return Actions{ResponderSend(ResponderAnswer(request, answerWith.load(), 3))};
        return Answer(request);
    }));
    const std::vector<std::string> names = Names(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith = c.errorStatus;
        Target t(kResponderAddress, "public", 2, 1);
        SnmpPdu* request = MakeRequest(SNMP_PDU_GET, names);
        Recorder rec;
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        EXPECT_EQ(rec.statuses, (std::vector<LONG>{NMS_SNMP_NOTICE_NEXT_BATCH, NMS_SNMP_OK}));
        ASSERT_NE(rec.response, nullptr);
        EXPECT_EQ(rec.response->errorStatus, c.errorStatus);
        EXPECT_EQ(rec.response->errorIndex, 16 + 3);
        EXPECT_EQ(rec.response->requestId, request->requestId);
        EXPECT_EQ(PduVars(rec.response), Answered(names)) << "the variables are kept";
        nms_snmp_free_pdu(request);
    }
}

// The answer carries the first error an agent reports, under the request's own id, with the
// error index kept only where it names a variable of the whole request. A request sent as
// one batch gets the agent's answer itself; one of 17 names goes out as batches of 16 and 1.
TEST_F(EngineResponderTest, TheFirstErrorWinsAndAnIndexNamesAVariableOrIsZero) {
    struct Answer {
        LONG status;
        LONG index;
    };
    struct Case {
        const char* name;
        int names;
        Answer toSixteen;  // the answer to a batch of 16 names
        Answer toOthers;
        Answer expected;
    } cases[] = {
        {"one batch, genErr naming the second", 3, {}, {SNMP_ERR_GENERR, 2}, {SNMP_ERR_GENERR, 2}},
        {"one batch, genErr naming none", 3, {}, {SNMP_ERR_GENERR, 4}, {SNMP_ERR_GENERR, 0}},
        {"one batch, genErr with index 0", 3, {}, {SNMP_ERR_GENERR, 0}, {SNMP_ERR_GENERR, 0}},
        {"one batch, noError with an index", 3, {}, {SNMP_ERR_NOERROR, 3}, {SNMP_ERR_NOERROR, 0}},
        {"two batches, the first error outside its batch",
         17,
         {SNMP_ERR_GENERR, 40},
         {SNMP_ERR_BADVALUE, 1},
         {SNMP_ERR_GENERR, 0}},
    };
    std::atomic<const Case*> current{nullptr};
    SERVE(([&](const BerPacket& request, int) {
        const Case* c = current.load();
        const Answer a = request.vars.size() == 16 ? c->toSixteen : c->toOthers;
        return Actions{ResponderSend(ResponderAnswer(request, a.status, a.index))};
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        Target t(kResponderAddress, "public", 2, 1);
        SnmpPdu* request = MakeRequest(SNMP_PDU_GETNEXT, Names(c.names));
        Recorder rec;
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        ASSERT_NE(rec.response, nullptr);
        EXPECT_EQ(rec.response->type, SNMP_PDU_RESPONSE);
        EXPECT_EQ(rec.response->requestId, request->requestId);
        EXPECT_NE(responder_.Requests().back().packet.requestId, request->requestId)
            << "each batch goes out under an id of its own";
        EXPECT_EQ(rec.response->errorStatus, c.expected.status);
        EXPECT_EQ(rec.response->errorIndex, c.expected.index);
        EXPECT_EQ(PduVars(rec.response).size(), static_cast<std::size_t>(c.names));
        nms_snmp_free_pdu(request);
    }
}

TEST_F(EngineResponderTest, AnAnswerThatArrivesAsTheTimerFiresIsTaken) {
    // The agent answers only once the time is up: the callback of the first still-waiting
    // notice moves the clock past the time-out and lets the answer go, so the next pass of
    // the wait finds both the fired timer and the answer.
    std::atomic<bool> release{false};
    SERVE(([&release](const BerPacket& request, int) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Answer(request);
    }));
    Target t(kResponderAddress, "public", 2, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    static std::atomic<bool>* s_release = nullptr;
    s_release = &release;
    rec.react = [](Recorder* self, LONG status, SnmpRequestContext*) {
        if (status != NMS_SNMP_NOTICE_WAITING || self->reactions++ != 0)
            return;
        ZentAdvanceTickCount(5000);
        s_release->store(true);
        // Let the answer reach the socket before the wait looks again.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    LONG result = nms_snmp_request(&endpoint_, &t.target, request, &rec.callback);
    ZentThawTickCount();
    release = true;
    EXPECT_THAT(result, EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.responses, 1);
    EXPECT_EQ(PduVars(rec.response), Answered({"1.3.6.1.2.1.1.5.0"}));
    EXPECT_EQ(rec.Count(NMS_SNMP_ERR_NO_ANSWER), 0);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, ReadableWithNothingToReadKeepsWaitingWithNoticesAboutOnceASecond) {
    // The socket is always reported readable and every read would block, as with a flood
    // of datagrams that are dropped on reading: the wait goes on, and the still-waiting
    // notices keep coming, so that a caller can still cancel.
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    ZentFailRawCall(ZentRawCall::Poll, kZentPollAllReady, 1, 1 << 30);
    ZentFailRawCall(ZentRawCall::Recv, EAGAIN, 1, 1 << 30);
    Target t(kResponderAddress, "public", 3, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    LONG result = nms_snmp_request(&endpoint_, &t.target, request, &rec.callback);
    ZentClearRawFaults();
    EXPECT_THAT(result, EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    EXPECT_GE(rec.Count(NMS_SNMP_NOTICE_WAITING), 2);
    EXPECT_EQ(rec.Count(NMS_SNMP_ERR_WOULD_BLOCK), 0);
    ASSERT_FALSE(rec.statuses.empty());
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, AReceiveOnAnEndpointNeverBlocks) {
    // A receive time-out only keeps a blocking socket from hanging the test.
    const DWORD limitMs = 3000;
    ASSERT_EQ(setsockopt(endpoint_.socket, SOL_SOCKET, SO_RCVTIMEO,
                         reinterpret_cast<const char*>(&limitMs), sizeof limitMs),
              0);
    char buffer[16];
    sockaddr_in from{};
    int fromLength = sizeof from;
    const auto start = Clock::now();
    EXPECT_EQ(recvfrom(endpoint_.socket, buffer, sizeof buffer, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

// A request to a silent agent on its own thread and endpoint. The callback gives up after
// ten notices, so that a wait that never times out ends the test instead of hanging it.
struct SilentRun {
    LONG result = 0;
    std::vector<LONG> statuses;
    Clock::duration elapsed{};
};

void CancelAfterTenNotices(Recorder* rec, LONG status, SnmpRequestContext* context) {
    if (status == NMS_SNMP_NOTICE_WAITING && ++rec->reactions == 10)
        nms_snmp_cancel(context->endpoint, context->request);
}

SilentRun AskSilentAgent(LONG timeout) {
    SilentRun run;
    SnmpEndpoint endpoint{};
    endpoint.mode = SNMP_MODE_BLOCKING;
    endpoint.kind = SNMP_ENDPOINT_UDP;
    EXPECT_THAT(nms_snmp_open(&endpoint), EngineIs(NMS_SNMP_OK));
    Target t(kSilentAddress, "public", timeout, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    rec.react = &CancelAfterTenNotices;
    const auto start = Clock::now();
    run.result = nms_snmp_request(&endpoint, &t.target, request, &rec.callback);
    run.elapsed = Clock::now() - start;
    run.statuses = rec.statuses;
    nms_snmp_free_pdu(request);
    nms_snmp_close(&endpoint);
    return run;
}

LONG NoteFired(HWND, UINT, LONG, DWORD, DWORD_PTR) {
    return 0;
}

TEST_F(EngineResponderTest, AWaitTimesOutOnAThreadOtherThanTheOneThatStartedTheTimers) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    // This thread starts the timer service, keeps a timer of its own in it and stops
    // pumping messages after an answered request.
    LONG kept = nms_timer_create(nullptr, 0, 600000, &NoteFired, 0, 0);
    ASSERT_NE(kept, 0);
    Target t(kResponderAddress, "public", 2, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));

    // Two probes at once on two other threads: one to a silent agent, one answered.
    SilentRun silent;
    std::thread prober([&] { silent = AskSilentAgent(1); });
    std::atomic<int> answered{0};
    std::thread other([&] {
        SnmpEndpoint endpoint{};
        endpoint.mode = SNMP_MODE_BLOCKING;
        endpoint.kind = SNMP_ENDPOINT_UDP;
        ASSERT_THAT(nms_snmp_open(&endpoint), EngineIs(NMS_SNMP_OK));
        for (int i = 0; i < 20; ++i) {
            Recorder each;
            if (nms_snmp_request(&endpoint, &t.target, request, &each.callback) == NMS_SNMP_OK &&
                each.responses == 1)
                ++answered;
        }
        nms_snmp_close(&endpoint);
    });
    prober.join();
    other.join();
    EXPECT_THAT(silent.result, EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    ASSERT_FALSE(silent.statuses.empty());
    EXPECT_THAT(silent.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    EXPECT_GE(silent.elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(silent.elapsed, std::chrono::seconds(4));
    EXPECT_EQ(answered.load(), 20);
    EXPECT_EQ(nms_timer_cancel(kept), 0);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, NothingOfAFinishedRequestStaysArmed) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    Target t(kResponderAddress, "public", 2, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_FALSE(nms_timer_service_running());
    // A timer of someone else keeps the service running past the request.
    LONG kept = nms_timer_create(nullptr, 0, 600000, &NoteFired, 0, 0);
    Recorder again;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &again.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_TRUE(nms_timer_service_running());
    EXPECT_EQ(nms_timer_cancel(kept), 0);
    Recorder last;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &last.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_FALSE(nms_timer_service_running());
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, ATimeOutOfZeroWaitsOneSecond) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    Target t(kResponderAddress, "public", 0, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    const auto start = Clock::now();
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_NO_ANSWER);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    EXPECT_EQ(responder_.RequestCount(), 1);
    nms_snmp_free_pdu(request);
}

// The timer service looks at its timers every NMS_TIMER_TICK_MS: a time-out that falls
// between two of its ticks still ends the wait when it is reached. The clock is driven by
// hand: past the service's first ticks to a millisecond before the time-out, then onto it.
TEST_F(EngineResponderTest, AWaitEndsAtItsTimeOutBetweenTwoServiceTicks) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    Target t(kResponderAddress, "public", 2, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    ZentFreezeTickCount(1000000);
    std::atomic<bool> ended{false};
    bool neededAnotherTick = false;
    std::thread clock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ZentAdvanceTickCount(2000 - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ZentAdvanceTickCount(1);
        const auto bound = Clock::now() + std::chrono::seconds(10);
        while (!ended && Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended) {
            // Lets a wait that holds out for the next service tick end, so that the test
            // reports instead of hanging.
            neededAnotherTick = true;
            ZentAdvanceTickCount(NMS_TIMER_TICK_MS + 1);
        }
    });
    const LONG result = nms_snmp_request(&endpoint_, &t.target, request, &rec.callback);
    ended = true;
    clock.join();
    ZentThawTickCount();
    EXPECT_EQ(result, NMS_SNMP_ERR_NO_ANSWER);
    EXPECT_FALSE(neededAnotherTick);
    EXPECT_EQ(responder_.RequestCount(), 1);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, AGetWithoutVariablesIsOneEmptyDatagramWithAnEmptyAnswer) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    Target t(kResponderAddress, "public", 2, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(rec.response->first, nullptr);
    EXPECT_EQ(rec.response->requestId, request->requestId);
    auto got = responder_.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].packet.pduType, 0xA0);
    EXPECT_TRUE(got[0].packet.vars.empty());
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, ACommunityWithUnprintableBytesIsReadAsHexadecimal) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    {
        // The tabs make it unprintable; the blank-separated values are the community.
        Target t(kResponderAddress, "\t7a 65 6E 74\t", 2, 0);
        Recorder rec;
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        ASSERT_EQ(responder_.RequestCount(), 1);
        EXPECT_EQ(responder_.Requests()[0].packet.community, "zent");
    }
    for (const char* bad : {"\tzz", "\t123", "\t\t"}) {
        SCOPED_TRACE(bad);
        Target t(kResponderAddress, bad, 2, 0);
        Recorder rec;
        EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                  NMS_SNMP_ERR_BAD_TARGET);
        EXPECT_TRUE(rec.statuses.empty());
    }
    EXPECT_EQ(responder_.RequestCount(), 1) << "nothing went out for a bad community";
    nms_snmp_free_pdu(request);
}

void CancelOnResendNotice(Recorder* rec, LONG status, SnmpRequestContext* context) {
    if (status == NMS_SNMP_NOTICE_RESEND && rec->reactions++ == 0)
        nms_snmp_cancel(context->endpoint, context->request);
}

TEST_F(EngineResponderTest, CancellingAtTheResendNoticeStopsBeforeTheResend) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    Target t(kResponderAddress, "public", 1, 3);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    rec.react = &CancelOnResendNotice;
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_CANCELLED);
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_RESEND), 1);
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_NOTICE_RESEND));
    EXPECT_EQ(responder_.RequestCount(), 1);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, AnAgentAtAddressZeroIsASendFailure) {
    // An unresolved host leaves the address 0; the host system would deliver that to the
    // local host, where an agent may well answer.
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    Target t("0.0.0.0", "public", 2, 1);
    ASSERT_EQ(t.target.address, 0u);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    const auto start = Clock::now();
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_ERR_SEND));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(rec.statuses.empty());
    EXPECT_EQ(responder_.RequestCount(), 0);
    nms_snmp_free_pdu(request);
}

}  // namespace
}  // namespace engine_test
