// What one connection leaves behind must not reach the next: queued messages, a skip in
// progress, buffered bytes, a reply that stalls half-way. Each test ends one connection
// the way a client does (closing its socket) and registers again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/nms/event/event_fixture.h"
#include "tests/support/status_matchers.h"

namespace event_test {
namespace {

using zent_test::DaemonEvent;
using zent_test::DaemonMessage;
using zent_test::DaemonReply;
using zent_test::DaemonWrite;
using zent_test::EventIs;
using zent_test::WireBytes;

constexpr DWORD kRegistrationId = 4242;
constexpr DWORD kListResult = 1111;

// Registers get kRegistrationId, entry lists kListResult: a stale reply shows as the
// wrong identifier.
std::vector<DaemonWrite> AnswerByType(const DaemonMessage& m, int) {
    const DWORD result = m.type == NMS_MSG_REGISTER ? kRegistrationId : kListResult;
    return {{DaemonReply(m.sequence, NMS_REPLY_ACCEPTED, result)}};
}

class EventConnectionTest : public EventClientTest {
  protected:
    // Registers with reply mode 0 on another thread. A call still waiting after
    // `seconds` is a failure; the daemon then closes the connection so that it ends.
    LONG RegisterWithin(int seconds, DWORD* id) {
        auto pending = std::async(std::launch::async, [&] { return Register(0, id); });
        if (pending.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
            ADD_FAILURE() << "registration still waiting after " << seconds << " s";
            daemon_.CloseConnection();
        }
        return pending.get();
    }
    void EndSession() {
        closesocket(sock_.Socket);
        sock_.Socket = 0;
    }
};

TEST_F(EventConnectionTest, MessagesQueuedForADeadPeerDoNotReachTheNextConnection) {
    struct Case {
        const char* name;
        bool datagramTakesTheNumber;  // another socket is made before the new connection
    };
    const Case cases[] = {{"new connection next", false}, {"a datagram socket first", true}};
    StartDaemon(&AnswerByType, "2", 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD id = 0;
        const std::size_t earlier = daemon_.Messages().size();
        ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
        ASSERT_TRUE(daemon_.WaitForMessages(earlier + 1, 5000));
        daemon_.SetReading(false);
        ULONG on = 1;
        ASSERT_EQ(ioctlsocket(sock_.Socket, FIONBIO, &on), 0);
        int small = 4096;
        setsockopt(sock_.Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small),
                   sizeof small);
        NmsEntryListRequest request{};
        request.ReplyMode = 1;
        for (int sent = 0; !nms_queue_not_ready() && sent < 10000; ++sent) {
            ASSERT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_OK));
        }
        ASSERT_TRUE(nms_queue_not_ready()) << "the peer's window never filled";
        ASSERT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_OK));
        ASSERT_GE(nms_queue_count(), 2);

        // The peer dies; the client ends its session as the design of a client has it.
        daemon_.CloseConnection();
        daemon_.SetReading(true);
        EndSession();
        SOCKET other = INVALID_SOCKET;
        if (c.datagramTakesTheNumber) {
            other = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            ASSERT_NE(other, INVALID_SOCKET);
        }
        const std::size_t before = daemon_.Messages().size();
        ASSERT_THAT(RegisterWithin(20, &id), EventIs(NMS_OK));
        EXPECT_EQ(id, kRegistrationId);
        ASSERT_TRUE(daemon_.WaitForMessages(before + 1, 5000));
        const auto messages = daemon_.Messages();
        EXPECT_EQ(messages.size(), before + 1) << "only the register went out";
        EXPECT_EQ(messages[before].type, NMS_MSG_REGISTER);

        // A later flush that resumes has nothing of the dead connection left to send.
        EXPECT_THAT(nms_queue_flush(TRUE), EventIs(NMS_OK));
        EXPECT_EQ(nms_queue_count(), 0);
        if (other != INVALID_SOCKET) {
            closesocket(other);
        }
        EndSession();
    }
}

TEST_F(EventConnectionTest, SkipOfAMessageTooLongEndsWithItsConnection) {
    StartDaemon(&AnswerByType);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    // The mode-1 register was answered too: take that reply first.
    BYTE destination[100];
    BOOL another = FALSE;
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&sock_, destination, sizeof destination, &another), EventIs(NMS_OK));
    // A message of 5020 bytes of which only the first 60 come.
    const WireBytes tooLong = DaemonEvent(WireBytes(5000, 0x5A));
    ASSERT_TRUE(daemon_.Write({tooLong.begin(), tooLong.begin() + 60}));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&sock_, destination, sizeof destination, &another),
                EventIs(NMS_EVENT_ERR_TOO_LONG));

    EndSession();
    ASSERT_THAT(RegisterWithin(20, &id), EventIs(NMS_OK));
    EXPECT_EQ(id, kRegistrationId);
}

TEST_F(EventConnectionTest, BytesBufferedFromOneConnectionAreNotTheNextOnesReply) {
    StartDaemon(&AnswerByType);
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    BYTE destination[100];
    BOOL another = FALSE;
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&sock_, destination, sizeof destination, &another), EventIs(NMS_OK));
    // Two replies in one write: the first is read, the second stays buffered.
    WireBytes two = DaemonReply(1, NMS_REPLY_ACCEPTED, 9001);
    const WireBytes second = DaemonReply(2, NMS_REPLY_ACCEPTED, 9002);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(daemon_.Write(two));
    ASSERT_TRUE(WaitReadable(sock_.Socket, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_THAT(nms_event_recv(&sock_, destination, sizeof destination, &another), EventIs(NMS_OK));
    ASSERT_TRUE(another) << "the second reply is buffered";

    EndSession();
    ASSERT_THAT(RegisterWithin(20, &id), EventIs(NMS_OK));
    EXPECT_EQ(id, kRegistrationId) << "not the old connection's second reply";
}

TEST_F(EventConnectionTest, ReplyOfAnotherRequestIsNotTaken) {
    // The daemon answers the register first with a reply to another sequence number.
    StartDaemon([](const DaemonMessage& m, int) {
        WireBytes both = DaemonReply(static_cast<std::uint16_t>(m.sequence + 7), 1, 13);
        const WireBytes right = DaemonReply(m.sequence, 1, kRegistrationId);
        both.insert(both.end(), right.begin(), right.end());
        return std::vector<DaemonWrite>{{both}};
    });
    DWORD id = 0;
    ASSERT_THAT(RegisterWithin(20, &id), EventIs(NMS_OK));
    EXPECT_EQ(id, kRegistrationId);
}

TEST_F(EventConnectionTest, StalledPartialReplyEndsAtTheTimeOut) {
    // 30 of the reply's 40 bytes, and the rest never: the 2-second time-out must hold.
    StartDaemon(
        [](const DaemonMessage& m, int) {
            const WireBytes reply = DaemonReply(m.sequence, 1, kRegistrationId);
            return std::vector<DaemonWrite>{{{reply.begin(), reply.begin() + 30}}};
        },
        "2");
    DWORD id = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(RegisterWithin(20, &id), EventIs(NMS_EVENT_ERR_TIMEOUT));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("stalled reply ended after %.2f s (time-out 2 s)\n", seconds);
    EXPECT_EQ(sock_.Socket, 0u) << "the failed registration closed its socket";
}

TEST_F(EventConnectionTest, TwoConnectionsReadInTurnKeepTheirOwnPartialMessages) {
    // Two sessions of one process, as two threads of a console have them: what one has
    // half received stays its own while the other reads.
    StartDaemon(nullptr);
    zent_test::EventDaemon second;
    std::string why;
    ASSERT_TRUE(second.Start(kDaemonAddress, nullptr, &why)) << why;
    DWORD id = 0;
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    NmsSocket first = sock_;
    WriteSettings(kDaemonAddress, std::to_string(second.TcpPort()), "2");
    ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
    NmsSocket other = sock_;
    sock_.Socket = 0;
    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    ASSERT_TRUE(second.WaitForMessages(1, 5000));

    const WireBytes a = DaemonEvent(WireBytes(20, 0xAA));
    const WireBytes b = DaemonEvent(WireBytes(24, 0xBB));
    BYTE destination[100];
    BOOL another = FALSE;
    ASSERT_TRUE(daemon_.Write({a.begin(), a.begin() + 30}));
    ASSERT_TRUE(WaitReadable(first.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&first, destination, sizeof destination, &another),
                EventIs(NMS_EVENT_WOULD_BLOCK));

    ASSERT_TRUE(second.Write(b));
    ASSERT_TRUE(WaitReadable(other.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&other, destination, sizeof destination, &another), EventIs(NMS_OK));
    EXPECT_EQ(WireBytes(destination, destination + b.size()), b);

    ASSERT_TRUE(daemon_.Write({a.begin() + 30, a.end()}));
    ASSERT_TRUE(WaitReadable(first.Socket, 5000));
    ASSERT_THAT(nms_event_recv(&first, destination, sizeof destination, &another), EventIs(NMS_OK));
    EXPECT_EQ(WireBytes(destination, destination + a.size()), a);

    nms_event_close(&first);
    nms_event_close(&other);
    EXPECT_EQ(first.Socket, 0u);
    second.Stop();
}

TEST_F(EventConnectionTest, ConnectionsWithMessagesUnderWayAreBounded) {
    StartDaemon(nullptr);
    const WireBytes partial = DaemonEvent(WireBytes(20, 0xCC));
    std::vector<NmsSocket> sessions;
    BYTE destination[100];
    BOOL another = FALSE;
    LONG result = NMS_OK;
    for (int i = 0; i <= NMS_EVENT_MAX_CONNECTIONS && result != NMS_EVENT_ERR_TOO_MANY_CONNECTIONS;
         ++i) {
        SCOPED_TRACE(i);
        DWORD id = 0;
        ASSERT_THAT(Register(1, &id), EventIs(NMS_OK));
        sessions.push_back(sock_);
        sock_.Socket = 0;
        ASSERT_TRUE(daemon_.WaitForMessages(static_cast<std::size_t>(i) + 1, 5000));
        ASSERT_TRUE(daemon_.Write({partial.begin(), partial.begin() + 30}));
        ASSERT_TRUE(WaitReadable(sessions.back().Socket, 5000));
        result = nms_event_recv(&sessions.back(), destination, sizeof destination, &another);
        if (i < NMS_EVENT_MAX_CONNECTIONS) {
            ASSERT_THAT(result, EventIs(NMS_EVENT_WOULD_BLOCK));
        }
    }
    EXPECT_THAT(result, EventIs(NMS_EVENT_ERR_TOO_MANY_CONNECTIONS));
    // Ending one session makes room again.
    nms_event_close(&sessions.front());
    EXPECT_THAT(nms_event_recv(&sessions.back(), destination, sizeof destination, &another),
                EventIs(NMS_EVENT_WOULD_BLOCK));
    for (NmsSocket& session : sessions) {
        nms_event_close(&session);
    }
}

}  // namespace
}  // namespace event_test
