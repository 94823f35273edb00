// The sequence counter and the TCP send queue against a daemon that stops reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

#include "platform/sys/fault_injection.h"
#include "tests/nms/event/event_fixture.h"
#include "tests/support/status_matchers.h"

namespace event_test {
namespace {

using zent_test::EventIs;

// The counter keeps its state between calls and other tests may have moved it, so the test begins
// from whichever number comes first and checks steps of one up to 32767. If the first number is
// already 32767, the loop is skipped. After the top comes 1, not 0.
TEST(EventSequenceTest, RunsToThirtyTwoThousandSevenHundredSixtySevenThenStartsAtOne) {
    WORD previous = 0;
    ASSERT_THAT(nms_next_sequence(&previous), EventIs(NMS_OK));
    // At most one full turn until the top is reached, then one more number.
    for (int i = 0; i < 32768 && previous != 32767; ++i) {
        WORD next = 0;
        nms_next_sequence(&next);
        ASSERT_EQ(next, previous + 1);
        previous = next;
    }
    ASSERT_EQ(previous, 32767);
    WORD wrapped = 0;
    nms_next_sequence(&wrapped);
    EXPECT_EQ(wrapped, 1);
    nms_next_sequence(&wrapped);
    EXPECT_EQ(wrapped, 2);
}

TEST_F(EventClientTest, SendThatWouldBlockKeepsItsMessageAndQueuesLaterOnes) {
    // The small receive buffer, together with the small send buffer set below, lets the window
    // fill sooner once the daemon stops reading.
    StartDaemon(nullptr, "2", 4096);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    // Waiting here makes the registration message 0 of the daemon's list, read before reading
    // stops, so the lists start at index 1.
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    daemon_.SetReading(false);
    ULONG on = 1;
    // Non-blocking mode makes a full window show as a send that would block, which is what puts a
    // message on the queue.
    ASSERT_EQ(ioctlsocket(sock_.Socket, FIONBIO, &on), 0);
    int small = 4096;
    setsockopt(sock_.Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small),
               sizeof small);

    // Entry lists carry their number in BodyValue so that order and content show.
    NmsEntryListRequest request{};
    request.ReplyMode = 1;
    request.Count = 1;
    DWORD sent = 0;
    // The number of sends needed depends on the buffers of the system, so the loop runs until the
    // queue reports not ready; 100000 only keeps it from running forever.
    while (!nms_queue_not_ready() && sent < 100000) {
        request.BodyValue = sent++;
        ASSERT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_OK));
    }
    ASSERT_TRUE(nms_queue_not_ready()) << "the peer's window never filled";
    const LONG blocked = nms_queue_count();
    EXPECT_EQ(blocked, 1) << "only the message that would block is queued";
    for (int later = 0; later < 3; ++later) {
        request.BodyValue = sent++;
        ASSERT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_OK));
    }
    EXPECT_EQ(nms_queue_count(), blocked + 3) << "later messages queue behind the head";
    EXPECT_TRUE(nms_queue_not_ready());
    // Without the resume flag nothing moves.
    EXPECT_THAT(nms_queue_flush(FALSE), EventIs(NMS_OK));
    EXPECT_EQ(nms_queue_count(), blocked + 3);

    daemon_.SetReading(true);
    for (int round = 0; round < 500 && nms_queue_count() > 0; ++round) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(static_cast<int>(sock_.Socket), &writable);
        timeval limit{0, 100000};
        // Each round waits up to 100 ms for room, so 500 rounds give the queue about 50 s at most
        // to drain.
        select(0, nullptr, &writable, nullptr, &limit);
        EXPECT_THAT(nms_queue_flush(TRUE), EventIs(NMS_OK));
    }
    EXPECT_EQ(nms_queue_count(), 0);
    ASSERT_TRUE(daemon_.WaitForMessages(1 + sent, 10000));
    const auto messages = daemon_.Messages();
    ASSERT_EQ(messages.size(), 1 + sent);
    for (DWORD i = 0; i < sent; ++i) {
        const auto& m = messages[1 + i];
        // 896 is 16 fixed bytes plus ten entries of 88: the whole record travels though Count is
        // 1. A message cut where the send blocked would fail here.
        ASSERT_EQ(m.bodyLength, 896u) << "message " << i << " arrived whole";
        ASSERT_EQ(m.U32(4), i) << "message " << i << " in its place";
        // The numbers run from 1 to 32767, so the sum is taken from zero and wrapped before one is
        // added back. With a first sequence of 32767, i = 0 gives 32766 % 32767 + 1 = 32767 and i
        // = 1 gives 32767 % 32767 + 1 = 1.
        const unsigned expected = (messages[1].sequence - 1u + i) % 32767u + 1u;
        ASSERT_EQ(m.sequence, expected);
    }
}

TEST_F(EventClientTest, QueueRefusesWhatItCannotHold) {
    StartDaemon(nullptr);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    // One byte above the limit: both ways in must refuse it without leaving anything queued.
    std::vector<BYTE> big(NMS_QUEUED_MESSAGE_MAX + 1, 1);
    EXPECT_EQ(nms_queue_add(sock_.Socket, big.data(), static_cast<LONG>(big.size())),
              NMS_ERR_GENERIC);
    EXPECT_EQ(nms_event_send_data(&sock_, big.data(), static_cast<LONG>(big.size())),
              NMS_ERR_GENERIC);
    EXPECT_EQ(nms_queue_count(), 0);
}

TEST_F(EventClientTest, SendErrorsDropTheFailedConnectionsMessages) {
    StartDaemon(nullptr);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    // A failed send means the connection (or the handle) is gone: what was queued for it
    // can never be delivered in order, so it is dropped and the failure reported.
    const int errors[] = {ECONNRESET, ENOTCONN, EPIPE, EINVAL};
    // Both are 24 bytes, a 20-byte header and the 4 body bytes announced in the first four, so the
    // daemon can frame them. They differ in byte 6, which shows in the final comparison which ones
    // arrived.
    const BYTE failed[24] = {0, 0, 0, 4, 0, 9, 0xF0};
    const BYTE good[24] = {0, 0, 0, 4, 0, 9, 0x0A};
    for (const int error : errors) {
        SCOPED_TRACE(error);
        // The fault hits one send: the failed add uses it up, and the good add after it reaches
        // the real socket.
        ZentFailRawCall(ZentRawCall::Send, error);
        EXPECT_EQ(nms_queue_add(sock_.Socket, failed, sizeof failed), NMS_ERR_GENERIC);
        EXPECT_EQ(nms_queue_count(), 0);
        EXPECT_FALSE(nms_queue_not_ready());
        EXPECT_THAT(nms_queue_add(sock_.Socket, good, sizeof good), EventIs(NMS_OK));
        EXPECT_EQ(nms_queue_count(), 0);
    }
    ZentClearRawFaults();
    ASSERT_TRUE(daemon_.WaitForMessages(1 + std::size(errors), 5000));
    const auto messages = daemon_.Messages();
    ASSERT_EQ(messages.size(), 1 + std::size(errors)) << "no failed message was sent later";
    for (std::size_t i = 1; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].bytes, zent_test::WireBytes(good, good + 24));
    }
}

TEST_F(EventClientTest, QueueOfAConnectionThatStoppedReadingIsBounded) {
    StartDaemon(nullptr, "2", 4096);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    daemon_.SetReading(false);
    ULONG on = 1;
    ASSERT_EQ(ioctlsocket(sock_.Socket, FIONBIO, &on), 0);

    NmsEntryListRequest request{};
    request.ReplyMode = 1;
    request.Count = 1;
    const std::uint64_t copiedBefore = nms_queue_bytes_copied();
    LONG result = NMS_OK;
    LONG mostQueued = 0;
    int accepted = 0;
    for (; accepted < 20000; ++accepted) {
        result = nms_event_send_list(&sock_, &request, id);
        if (result != NMS_OK) {
            break;
        }
        // Taken after each accepted list, since the refusal that ends the loop also empties the
        // queue.
        mostQueued = std::max(mostQueued, nms_queue_count());
    }
    std::printf("%d of 20000 lists accepted, at most %ld queued, %llu bytes copied\n", accepted,
                static_cast<long>(mostQueued),
                static_cast<unsigned long long>(nms_queue_bytes_copied() - copiedBefore));
    EXPECT_THAT(result, EventIs(NMS_EVENT_ERR_QUEUE_FULL));
    EXPECT_EQ(mostQueued, NMS_QUEUE_MAX_PER_CONNECTION);
    EXPECT_EQ(sock_.Socket, 0u) << "the wedged connection is closed";
    EXPECT_EQ(nms_queue_count(), 0) << "and its messages dropped with it";
}

TEST_F(EventClientTest, BlockingSocketOfAPeerThatStoppedReadingDoesNotHoldTheCaller) {
    StartDaemon(nullptr, "2", 4096);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    daemon_.SetReading(false);
    int small = 4096;
    setsockopt(sock_.Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small),
               sizeof small);
    // The socket stays blocking, as nms_event_register made it.
    auto sending = std::async(std::launch::async, [&] {
        NmsEntryListRequest request{};
        request.ReplyMode = 1;
        LONG result = NMS_OK;
        for (int i = 0; i < 20000 && result == NMS_OK; ++i) {
            result = nms_event_send_list(&sock_, &request, id);
        }
        return result;
    });
    // On a time-out the daemon reads again so that the blocked send can end; without that, get()
    // below could wait forever. ADD_FAILURE records the failure without returning, so the test
    // still reaches that step.
    if (sending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "a send is still blocked after 30 s";
        daemon_.SetReading(true);
    }
    EXPECT_THAT(sending.get(), EventIs(NMS_EVENT_ERR_QUEUE_FULL));
}

}  // namespace
}  // namespace event_test
