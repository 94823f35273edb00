// The request engine against a scripted peer, for what real agents will not do on demand,
// and against silence.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "platform/win32/message.h"
#include "snmplib/engine/snmp_engine.h"
#include "tests/snmplib/engine/engine_responder_fixture.h"
#include "tests/support/status_matchers.h"

namespace engine_test {
namespace {

using zent_test::EngineIs;

using namespace zent_test::script;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST_F(EngineResponderTest, AnswersWithAnotherIdOrFromAnotherAddressDoNotEndTheWait) {
    // Every request draws five datagrams, and only the last is acceptable. Each of the others is
    // wrong in its own way, so an engine that left out one of the checks would end the wait too
    // early.
    SERVE(([](const BerPacket& request, int) {
        BerPacket stale = ResponderAnswer(request);
        // Only the id is wrong here; the address, type and values are those of a good answer.
        stale.requestId = request.requestId + 1000;
        BerPacket foreign = ResponderAnswer(request);
        // This one has the right id and type and differs only in its source address. The changed
        // text would show up in PduVars if the engine took it.
        foreign.vars[0] = zent_test::BerOctets(foreign.vars[0].name, "forged");
        BerPacket notResponse = ResponderAnswer(request);
        notResponse.pduType = 0xA0;
        // The garbage has to come from the other address. Undecodable bytes from the agent itself
        // end the request, as BrokenAnswersFromTheAgentEndTheRequest shows, so the source must be
        // checked before the datagram is decoded.
        return Actions{ResponderSend(stale),
                       ResponderSend(foreign, true),
                       ResponderSend(notResponse),
                       {{0x30, 0x03, 0x02, 0x01}, true},  // garbage from elsewhere is ignored too
                       ResponderSend(ResponderAnswer(request))};
    }));
    Target t(kResponderAddress, "public", 2, 2);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
    EXPECT_EQ(PduVars(rec.response), (Pairs{{"1.3.6.1.2.1.1.5.0", "value of 1.3.6.1.2.1.1.5.0"}}));
    EXPECT_EQ(responder_.RequestCount(), 1) << "nothing was sent again";
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, BatchesCarryTheirOwnIdsAndAtMostSixteenNames) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    std::vector<std::string> names;
    Pairs expected;
    // Twenty names exceed the limit of 16 by four, which gives one full batch and one short one.
    for (int i = 1; i <= 20; ++i) {
        names.push_back("1.3.6.1.4.1.99999.5." + std::to_string(i) + ".0");
        expected.push_back({names.back(), "value of " + names.back()});
    }
    Target t(kResponderAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, names);
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, (std::vector<LONG>{NMS_SNMP_NOTICE_NEXT_BATCH, NMS_SNMP_OK}));
    EXPECT_EQ(PduVars(rec.response), expected);
    // The merged response carries the id of the caller's request again, not that of either batch.
    EXPECT_EQ(rec.response->requestId, request->requestId);

    auto got = responder_.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].packet.vars.size(), 16u);
    EXPECT_EQ(got[1].packet.vars.size(), 4u);
    EXPECT_EQ(got[0].packet.community, "public");
    // The ids on the wire are the engine's own and go up by one per batch, so a late answer to the
    // first batch cannot be taken for the answer to the second.
    EXPECT_NE(got[0].packet.requestId, request->requestId);
    EXPECT_EQ(got[1].packet.requestId, got[0].packet.requestId + 1);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, TooBigMakesTheEngineAskOneByOne) {
    SERVE(([](const BerPacket& request, int) {
        if (request.vars.size() > 1) {
            // Error status 1 is tooBig, and the index 0 blames no single variable. The script
            // refuses any request with more than one name, so only a rerun with single names can
            // succeed.
            BerPacket tooBig = ResponderAnswer(request, 1, 0);
            return Actions{ResponderSend(tooBig)};
        }
        return Answer(request);
    }));
    std::vector<std::string> names = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0",
                                      "1.3.6.1.2.1.1.5.0"};
    Target t(kResponderAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, names);
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    // The notices are counted between the single requests: three names make two notices and then
    // the final status. The refused first attempt is not reported to the callback at all.
    EXPECT_EQ(rec.statuses, (std::vector<LONG>{NMS_SNMP_NOTICE_NEXT_BATCH,
                                               NMS_SNMP_NOTICE_NEXT_BATCH, NMS_SNMP_OK}));
    Pairs expected;
    for (const auto& n : names)
        expected.push_back({n, "value of " + n});
    EXPECT_EQ(PduVars(rec.response), expected);
    // One refused request with three names and three requests with one name each make four.
    EXPECT_EQ(responder_.RequestCount(), 4);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, SetAnswersReachTheCallbackWithTheirErrorStatus) {
    struct Case {
        const char* name;
        LONG errorStatus;
    };
    const Case cases[] = {{"readOnly", SNMP_ERR_READONLY},
                          {"noSuchName", SNMP_ERR_NOSUCHNAME},
                          {"tooBig", SNMP_ERR_TOOBIG}};
    // The script reads this value while the test thread is blocked in nms_snmp_request, so it is
    // shared between threads and has to be atomic. It is set before each request goes out.
    std::atomic<LONG> answerWith{0};
    SERVE(([&answerWith](const BerPacket& request, int) {
        return Actions{ResponderSend(ResponderAnswer(request, answerWith.load(), 1))};
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith = c.errorStatus;
        // The responder keeps counting across the cases, so each case compares with the count
        // before its own request.
        int before = responder_.RequestCount();
        SnmpValue value{};
        LONG kind = SNMP_KIND_INTEGER;
        ASSERT_THAT(nms_snmp_value_from_text("42", &kind, &value), EngineIs(NMS_SNMP_OK));
        SnmpPdu* set = nullptr;
        ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, nullptr, &set), EngineIs(NMS_SNMP_OK));
        ASSERT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", &value), EngineIs(NMS_SNMP_OK));
        // Two variables make the tooBig case meaningful: a GET refused that way is split into
        // single names, whereas a SET must not be, since that could leave only part of it written.
        ASSERT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.4.0", &value), EngineIs(NMS_SNMP_OK));
        Target t(kResponderAddress, "private", 2, 1);
        Recorder rec;
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, set, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
        ASSERT_NE(rec.response, nullptr);
        EXPECT_EQ(rec.response->errorStatus, c.errorStatus);
        // Error indexes count from 1, so this is the first variable of the request.
        EXPECT_EQ(rec.response->errorIndex, 1);
        EXPECT_EQ(responder_.RequestCount() - before, 1) << "a SET is one exchange, never rerun";
        auto sent = responder_.Requests().back().packet;
        EXPECT_EQ(sent.pduType, 0xA3);
        ASSERT_EQ(sent.vars.size(), 2u);
        // Tag 0x02 is an INTEGER, and 42 fits in one content byte. This confirms that the text 42
        // went out as a number and not as a string.
        EXPECT_EQ(sent.vars[0].tag, 0x02);
        EXPECT_EQ(sent.vars[0].content, std::vector<std::uint8_t>{42});
        snmp_value_clear(&value);
        nms_snmp_free_pdu(set);
    }
}

TEST_F(EngineResponderTest, BrokenAnswersFromTheAgentEndTheRequest) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // empty: a truncated copy of a good answer
        LONG status;
    };
    const Case cases[] = {
        {"truncated message", {}, NMS_SNMP_ERR_MSG_DECODE},
        {"garbage", {0xDE, 0xAD, 0xBE, 0xEF}, NMS_SNMP_ERR_MSG_DECODE},
        {"one zero byte", {0x00}, NMS_SNMP_ERR_MSG_DECODE},
        // A sound message around a PDU whose varbind list holds an INTEGER.
        {"broken PDU",
         {0x30, 0x19, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c', 0xA2,
          0x0C, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x05},
         NMS_SNMP_ERR_PDU_DECODE},
    };
    // The script looks at the case through this pointer, which is null at first. The loop has to
    // set it before it sends a request.
    const Case* current = nullptr;
    SERVE(([&current](const BerPacket& request, int) {
        if (!current->bytes.empty())
            return Actions{{current->bytes, false}};
        std::vector<std::uint8_t> good = zent_test::BerEncode(ResponderAnswer(request));
        // Three bytes are cut off after encoding, so the outer length still promises more than the
        // datagram holds.
        good.resize(good.size() - 3);
        return Actions{{good, false}};
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        Target t(kResponderAddress, "public", 2, 1);
        SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
        Recorder rec;
        // A datagram from the agent's own address that cannot be decoded ends the request with its
        // own error, and the callback is given no response. The status tells whether the message
        // or the PDU inside it was at fault.
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(c.status));
        EXPECT_EQ(rec.responses, 0);
        nms_snmp_free_pdu(request);
    }
}

TEST_F(EngineResponderTest, SilenceSendsRetriesPlusOneTimesThenGivesUp) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    // The last two arguments are the time-out in seconds and the number of retries. One second and
    // two retries make three sends, two resend notices and about three seconds of waiting.
    Target t(kResponderAddress, "public", 1, 2);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_NO_ANSWER);
    EXPECT_EQ(responder_.RequestCount(), 3);
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_RESEND), 2);
    EXPECT_EQ(rec.Count(NMS_SNMP_ERR_NO_ANSWER), 1);
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    EXPECT_GE(rec.Count(NMS_SNMP_NOTICE_WAITING), 2) << "still-waiting notices while silent";
    EXPECT_EQ(rec.responses, 0);
    // The same datagram goes out each time, a time-out apart.
    auto got = responder_.Requests();
    ASSERT_EQ(got.size(), 3u);
    // The id stays the same across resends, so an answer to an earlier copy is still accepted
    // after a later one has gone out.
    EXPECT_EQ(got[0].packet.requestId, got[2].packet.requestId);
    // The time-out is one second; the bound leaves 100 ms for imprecise timing.
    EXPECT_GE(got[1].at - got[0].at, std::chrono::milliseconds(900));
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, AnswersThatNeverMatchCountAsSilence) {
    SERVE(([](const BerPacket& request, int) {
        BerPacket stale = ResponderAnswer(request);
        // An exclusive or with a nonzero mask changes any id, so no answer of this script can ever
        // match.
        stale.requestId ^= 0x5555;
        return Actions{ResponderSend(stale)};
    }));
    Target t(kResponderAddress, "public", 1, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_NO_ANSWER);
    // One retry makes two sends, as with a silent agent: answers that do not match neither stop
    // the resends nor count as a reply.
    EXPECT_EQ(responder_.RequestCount(), 2);
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_RESEND), 1);
    nms_snmp_free_pdu(request);
}

void CancelOnFirstWaitingNotice(Recorder* rec, LONG status, SnmpRequestContext* context) {
    // The counter moves only on waiting notices, because the status is tested first, so only the
    // first of them cancels. The cancel is made from inside the callback, while nms_snmp_request
    // is still running further up the stack.
    if (status == NMS_SNMP_NOTICE_WAITING && rec->reactions++ == 0) {
        EXPECT_THAT(nms_snmp_cancel(context->endpoint, context->request), EngineIs(NMS_SNMP_OK));
    }
}

TEST_F(EngineResponderTest, CallbackCancelsOnTheFirstStillWaitingNotice) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    Target t(kResponderAddress, "public", 10, 3);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    rec.react = &CancelOnFirstWaitingNotice;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_CANCELLED);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The cancelled state reaches the caller as the return value only; the callback hears nothing
    // more after the notice in which it cancelled.
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_NOTICE_WAITING});
    EXPECT_EQ(responder_.RequestCount(), 1);
    // Ended by the first notice, long before the first of four 10-second waits is over.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    nms_snmp_free_pdu(request);
}

void CancelOnNextBatch(Recorder* rec, LONG status, SnmpRequestContext* context) {
    if (status == NMS_SNMP_NOTICE_NEXT_BATCH && rec->reactions++ == 0)
        nms_snmp_cancel(context->endpoint, context->request);
}

TEST_F(EngineResponderTest, CancellingAtTheNextBatchNoticeStopsBeforeItIsSent) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    std::vector<std::string> names;
    // Seventeen is the smallest number of names that needs a second batch.
    for (int i = 1; i <= 17; ++i)
        names.push_back("1.3.6.1.4.1.99999.5." + std::to_string(i));
    Target t(kResponderAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, names);
    Recorder rec;
    rec.react = &CancelOnNextBatch;
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_CANCELLED);
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_NOTICE_NEXT_BATCH});
    // The next-batch notice comes before its datagram is sent, so cancelling there keeps the
    // seventeenth name from leaving at all. The answer to the first batch is not delivered either,
    // since the statuses hold only the notice.
    EXPECT_EQ(responder_.RequestCount(), 1);
    nms_snmp_free_pdu(request);
}

// The quit is posted from inside the wait, with exit code 7, so the test can recognise its own
// message afterwards.
void QuitOnFirstWaitingNotice(Recorder* rec, LONG status, SnmpRequestContext*) {
    if (status == NMS_SNMP_NOTICE_WAITING && rec->reactions++ == 0)
        PostQuitMessage(7);
}

TEST_F(EngineResponderTest, QuitMessageEndsTheWaitAndIsPostedAgain) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    Target t(kResponderAddress, "public", 10, 3);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    rec.react = &QuitOnFirstWaitingNotice;
    // The engine gives up on the first send even though three retries of ten seconds each remain.
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_ERR_WAIT));
    EXPECT_EQ(responder_.RequestCount(), 1);
    MSG msg{};
    // The engine has taken the quit off the queue to notice it and must post it again with the
    // same exit code, or the program's own message loop would never learn that it should end.
    // Removing it here also keeps it from ending the next request.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);

    // On a plain endpoint the same quit reads as an interruption.
    SnmpEndpoint plain{};
    plain.mode = SNMP_MODE_BLOCKING;
    plain.kind = SNMP_ENDPOINT_PLAIN;
    ASSERT_THAT(nms_snmp_open(&plain), EngineIs(NMS_SNMP_OK));
    // This quit is already waiting when the request starts, so no notice is needed to bring it
    // about. The exit code 8 tells it apart from the first one.
    PostQuitMessage(8);
    Recorder again;
    EXPECT_EQ(nms_snmp_request(&plain, &t.target, request, &again.callback),
              NMS_SNMP_ERR_INTERRUPTED);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 8u);
    EXPECT_THAT(nms_snmp_close(&plain), EngineIs(NMS_SNMP_OK));
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, InterruptedWaitEndsTheSocketLibraryUseOfEveryStartup) {
    SERVE(([](const BerPacket&, int) { return Actions{}; }));
    // A second endpoint with its own start-up raises the count to at least two. The count may be
    // higher, because the fixture leaves the start-up of each earlier test in place, so the check
    // is not for an exact number.
    SnmpEndpoint second{};
    second.mode = SNMP_MODE_BLOCKING;
    second.kind = SNMP_ENDPOINT_UDP;
    second.startup = 1;
    ASSERT_THAT(nms_snmp_open(&second), EngineIs(NMS_SNMP_OK));
    LONG counted = nms_snmp_startup_count();
    ASSERT_GE(counted, 2);
    // Both counts have to agree at the outset; otherwise the zero in both below would not show
    // that the engine undid exactly its own start-ups.
    ASSERT_EQ(ZentWinsockStartupCount(), counted) << "only endpoints started the library";

    Target t(kResponderAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    // A cancelled poll is what the engine reads as an interrupted wait.
    ZentFailRawCall(ZentRawCall::Poll, ECANCELED);
    Recorder rec;
    EXPECT_EQ(nms_snmp_request(&second, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_INTERRUPTED);
    // A single interrupted request undoes the start-ups of all endpoints, not only those of the
    // one it ran on.
    EXPECT_EQ(nms_snmp_startup_count(), 0);
    EXPECT_EQ(ZentWinsockStartupCount(), 0);

    // The last clean-up closed the endpoints' sockets, as on the platform; a new start-up
    // and a new socket are needed for the next request.
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    // The old socket number is stale after the clean-up, so it is reset before the endpoint is
    // opened again. The startup field is 0 because the library has just been started by hand.
    second.socket = 0;
    second.startup = 0;
    ASSERT_THAT(nms_snmp_open(&second), EngineIs(NMS_SNMP_OK));
    // Any other failure of the wait is reported as such and ends nothing.
    ZentFailRawCall(ZentRawCall::Poll, ENOMEM);
    EXPECT_THAT(nms_snmp_request(&second, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_ERR_WAIT));
    EXPECT_THAT(nms_snmp_close(&second), EngineIs(NMS_SNMP_OK));
    // Both endpoints are closed while the library is still started; the clean-up that follows
    // balances the start-up made by hand above.
    EXPECT_THAT(nms_snmp_close(&endpoint_), EngineIs(NMS_SNMP_OK));
    WSACleanup();
    nms_snmp_free_pdu(request);
}

TEST_F(EngineResponderTest, SendAndReceiveFailuresHaveTheirOwnStatuses) {
    SERVE(([](const BerPacket& request, int) { return Answer(request); }));
    Target t(kResponderAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    struct Case {
        ZentRawCall call;
        int error;  // errno of the failing system call
        LONG status;
        int responses;
    };
    const Case cases[] = {
        {ZentRawCall::SendTo, ENETUNREACH, NMS_SNMP_ERR_SEND, 0},
        // A cancelled send is interrupted; one interrupted by a signal is sent again.
        {ZentRawCall::SendTo, ECANCELED, NMS_SNMP_ERR_INTERRUPTED, 0},
        {ZentRawCall::SendTo, EINTR, NMS_SNMP_OK, 1},
        {ZentRawCall::SendTo, EADDRNOTAVAIL, NMS_SNMP_ERR_SEND, 0},
        {ZentRawCall::Recv, ECONNRESET, NMS_SNMP_ERR_RECEIVE, 0},
        {ZentRawCall::Recv, EINTR, NMS_SNMP_OK, 1},
        // Readable is no promise: a receive that would block means "keep waiting", and
        // the answer is read when it is really there.
        {ZentRawCall::Recv, EAGAIN, NMS_SNMP_OK, 1},
    };
    // The failure is injected into the system call below the engine, so each row checks how an
    // errno becomes a status. The rows with NMS_SNMP_OK are those the engine must get over without
    // the caller noticing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ZentFailRawCall(c.call, c.error);
        Recorder rec;
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(c.status));
        EXPECT_EQ(rec.responses, c.responses);
        // The fault is cleared before the draining request, which has to succeed whether or not
        // the case has used it up.
        ZentClearRawFaults();
        // Let a late answer arrive and be dropped before the next case.
        Recorder drain;
        // After a failed receive the answer may still be on its way to the same socket. This
        // exchange has an id of its own, so the engine drops the late datagram while it waits for
        // the right one.
        EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &drain.callback),
                    EngineIs(NMS_SNMP_OK));
    }
    nms_snmp_free_pdu(request);
}

// The sum covers user and system time of the whole process with all its threads. For example,
// 30000 and 20000 microseconds with no full seconds give 0.05.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(EngineResponderTest, TenSecondsOfWaitingCostAlmostNoProcessorTime) {
    // One wait of ten seconds with no retries; nothing listens at this address and no responder is
    // started, so the time measured is mostly the engine's own waiting.
    Target t(kSilentAddress, "public", 10, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    double before = CpuSeconds();
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_NO_ANSWER);
    double spent = CpuSeconds() - before;
    // The waiting notices come about once a second, so ten seconds give around ten; nine allows
    // for one lost to timing.
    EXPECT_GE(rec.Count(NMS_SNMP_NOTICE_WAITING), 9);
    // A tenth of a second in ten is one per cent of a processor, far below what a loop without
    // blocking would use.
    EXPECT_LT(spent, 0.1) << "the wait blocks; it does not spin";
    nms_snmp_free_pdu(request);
}

}  // namespace
}  // namespace engine_test
