// Receiving framed messages from the scripted daemon: reassembly across reads, several
// messages in one read, messages too long for the destination, a connection closed
// mid-message.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sys/fault_injection.h"
#include "tests/nms/event/event_fixture.h"
#include "tests/support/status_matchers.h"

namespace event_test {
namespace {

using zent_test::EventIs;

using zent_test::DaemonEvent;
using zent_test::WireBytes;

WireBytes Body(std::size_t size, std::uint8_t seed) {
    WireBytes body(size);
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return body;
}

class EventRecvTest : public EventClientTest {
  protected:
    void SetUp() override {
        EventClientTest::SetUp();
        StartDaemon(nullptr);
        DWORD id = 0;
        ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
        ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    }
    void NonBlocking() {
        ULONG on = 1;
        ASSERT_EQ(ioctlsocket(sock_.Socket, FIONBIO, &on), 0);
    }
    // Receives into a destination of `size` bytes (beyond it, guard bytes that must stay).
    LONG Receive(WireBytes* out, DWORD size, BOOL* another) {
        std::vector<BYTE> destination(size + 64, 0xEE);
        const LONG result = nms_event_recv(&sock_, destination.data(), size, another);
        for (std::size_t i = size; i < destination.size(); ++i) {
            EXPECT_EQ(destination[i], 0xEE) << "written past the destination at " << i;
        }
        if (result == NMS_OK) {
            DWORD body;
            std::memcpy(&body, destination.data(), sizeof body);
            out->assign(destination.begin(), destination.begin() + ntohl(body) + 20);
        }
        return result;
    }
};

TEST_F(EventRecvTest, MessageInReadsOfSevenTenAndTwentyThreeBytes) {
    NonBlocking();
    const WireBytes message = DaemonEvent(Body(20, 1));
    ASSERT_EQ(message.size(), 40u);
    WireBytes got;
    BOOL another = TRUE;
    std::size_t offset = 0;
    for (std::size_t piece : {7, 10, 23}) {
        SCOPED_TRACE(piece);
        ASSERT_TRUE(daemon_.Write({message.begin() + offset, message.begin() + offset + piece}));
        offset += piece;
        ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
        const LONG result = Receive(&got, 1048, &another);
        if (offset < message.size()) {
            EXPECT_THAT(result, EventIs(NMS_EVENT_WOULD_BLOCK));
        } else {
            ASSERT_THAT(result, EventIs(NMS_OK));
        }
    }
    EXPECT_EQ(got, message);
    EXPECT_FALSE(another);
}

TEST_F(EventRecvTest, TwoMessagesInOneReadComeOneByOne) {
    const WireBytes first = DaemonEvent(Body(30, 2));
    const WireBytes second = DaemonEvent(Body(50, 3));
    WireBytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(daemon_.Write(both));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    // Let both arrive before the first read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    WireBytes got;
    BOOL another = FALSE;
    ASSERT_THAT(Receive(&got, 1048, &another), EventIs(NMS_OK));
    EXPECT_EQ(got, first);
    EXPECT_TRUE(another);

    // The second comes from the buffer: a failure waiting in the socket is not met.
    ZentFailRawCall(ZentRawCall::Recv, ECONNRESET);
    ASSERT_THAT(Receive(&got, 1048, &another), EventIs(NMS_OK));
    EXPECT_EQ(got, second);
    EXPECT_FALSE(another);
    // The next call reads the socket (reported readable here) and meets it.
    ZentFailRawCall(ZentRawCall::Poll, kZentPollAllReady);
    EXPECT_EQ(Receive(&got, 1048, &another), WSAECONNRESET);
    ZentClearRawFaults();
}

TEST_F(EventRecvTest, MessageLongerThanTheDestinationIsSkipped) {
    struct Case {
        const char* name;
        std::size_t body;
    };
    // A long message whole in the receive buffer, and one spread over several reads.
    const Case cases[] = {{"within one read", 300}, {"over several reads", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WireBytes tooLong = DaemonEvent(Body(c.body, 4));
        const WireBytes next = DaemonEvent(Body(10, 5));
        ASSERT_TRUE(daemon_.Write(tooLong));
        ASSERT_TRUE(daemon_.Write(next));
        ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
        WireBytes got;
        BOOL another = FALSE;
        EXPECT_THAT(Receive(&got, 100, &another), EventIs(NMS_EVENT_ERR_TOO_LONG));
        ASSERT_THAT(Receive(&got, 100, &another), EventIs(NMS_OK));
        EXPECT_EQ(got, next) << "the stream stays in step after the long message";
    }
}

TEST_F(EventRecvTest, HostileLengthDoesNotReachPastTheDestination) {
    // A header announcing 4 GB: refused at once, nothing written.
    WireBytes header = DaemonEvent({});
    header[0] = header[1] = header[2] = header[3] = 0xFF;
    ASSERT_TRUE(daemon_.Write(header));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    WireBytes got;
    BOOL another = FALSE;
    EXPECT_THAT(Receive(&got, 1048, &another), EventIs(NMS_EVENT_ERR_TOO_LONG));
    // The connection is then closed: the skip ends with it and the state is clean again.
    daemon_.CloseConnection();
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    EXPECT_THAT(Receive(&got, 1048, &another), EventIs(NMS_EVENT_ERR_CLOSED));
}

TEST_F(EventRecvTest, ConnectionClosedMidMessage) {
    const WireBytes message = DaemonEvent(Body(20, 6));
    ASSERT_TRUE(daemon_.Write({message.begin(), message.begin() + 30}));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    daemon_.CloseConnection();
    // Receives read only what has arrived: let the close follow the bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WireBytes got;
    BOOL another = FALSE;
    EXPECT_THAT(Receive(&got, 1048, &another), EventIs(NMS_EVENT_ERR_CLOSED));

    // Nothing of the cut message is left over for the next connection.
    closesocket(sock_.Socket);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(2, 5000));
    const WireBytes fresh = DaemonEvent(Body(12, 7));
    ASSERT_TRUE(daemon_.Write(fresh));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    ASSERT_THAT(Receive(&got, 1048, &another), EventIs(NMS_OK));
    EXPECT_EQ(got, fresh);
}

TEST_F(EventRecvTest, ReceiveNeedsATcpRecord) {
    NmsSocket udp = sock_;
    udp.Protocol = IPPROTO_UDP;
    BYTE destination[64];
    BOOL another = TRUE;
    EXPECT_EQ(nms_event_recv(&udp, destination, sizeof destination, &another),
              NMS_EVENT_ERR_PROTOCOL);
    EXPECT_FALSE(another);
}

}  // namespace
}  // namespace event_test
