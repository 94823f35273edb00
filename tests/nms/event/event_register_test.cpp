// Registration, entry lists and replies against the scripted event daemon.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/win32/process.h"
#include "tests/nms/event/event_fixture.h"
#include "tests/support/status_matchers.h"

namespace event_test {
namespace {

using zent_test::EventIs;

using zent_test::DaemonMessage;
using zent_test::DaemonReply;
using zent_test::DaemonWrite;

// Drives the event client's register and entry-list calls against a daemon that a script plays,
// then checks the return code, the output values and the bytes that reached the daemon. A test
// starts the daemon, registers through the fixture's shared sock_, and in the list tests passes
// the returned identifier on with the next request. Two rules recur: a successful call leaves
// sock_.Socket open for the test to use or close, and a failed one leaves it 0. Reply mode 0 makes
// the caller wait for the reply, which is what brings the identifier back.
std::string LocalHostName() {
    char name[65] = {};
    // One byte less than the array is offered, so the last zero byte survives and the name is
    // terminated even when it fills all 64.
    gethostname(name, 64);
    return name;
}

TEST_F(EventClientTest, RegistersAndReturnsTheDaemonsIdentifier) {
    StartDaemon(AcceptEverything());
    NmsRegisterRequest request{};
    request.ReplyMode = 0;
    request.ClientId = 0x01020304;
    std::strcpy(request.AppName, "snmp_api");
    DWORD id = 0;
    // Taken before the call so that the send time in the header can be bracketed between two clock
    // readings in whole seconds.
    const std::time_t before = std::time(nullptr);
    ASSERT_THAT(nms_event_register(&sock_, &request, &id), EventIs(NMS_OK));
    EXPECT_EQ(id, 1000u);
    EXPECT_NE(sock_.Socket, 0u);

    ASSERT_TRUE(daemon_.WaitForMessages(1, 5000));
    const DaemonMessage m = daemon_.Messages()[0];
    // A 20-byte header and a 124-byte body make 144; the header's length field counts the body
    // alone.
    EXPECT_EQ(m.bytes.size(), 144u);
    EXPECT_EQ(m.bodyLength, 124u);
    EXPECT_EQ(m.type, NMS_MSG_REGISTER);
    EXPECT_EQ(m.replyMode, 0);
    // The call writes the sequence number it used back into the request, which is how the test
    // knows what to look for on the wire.
    EXPECT_EQ(m.sequence, request.Sequence);
    EXPECT_GE(request.Sequence, 1);
    EXPECT_EQ(m.registrationId, 0);
    EXPECT_GE(m.sendTime, static_cast<std::uint32_t>(before));
    EXPECT_LE(m.sendTime, static_cast<std::uint32_t>(std::time(nullptr)));
    EXPECT_EQ(m.U32(0), 0x01020304u);
    EXPECT_EQ(m.U32(4), static_cast<std::uint32_t>(_getpid()));
    // The three texts are fixed-width and adjacent: 8 + 17 = 25, 25 + 33 = 58, and 58 + 64 = 122,
    // which leaves two bytes before the body's end at 124.
    EXPECT_EQ(m.Text(8, 17), "operator");
    EXPECT_EQ(m.Text(25, 33), "snmp_api");
    EXPECT_EQ(m.Text(58, 64), LocalHostName());
}

TEST_F(EventClientTest, ReplyModesOtherThanZeroDoNotWait) {
    StartDaemon(nullptr);  // never answers
    struct Case {
        SHORT mode;
        std::uint16_t onWire;
    };
    // Of these modes 2 alone keeps its value on the wire; 1, -1 and 9 are sent as 0, yet the
    // client still does not wait for them.
    const Case cases[] = {{1, 0}, {2, 2}, {-1, 0}, {9, 0}};
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A recognisable value rather than 0, so that a call that stored a zero identifier would
        // be noticed too.
        DWORD id = 12345;
        ASSERT_THAT(Register(c.mode, &id), EventIs(NMS_OK));
        EXPECT_EQ(id, 12345u);  // untouched: no reply was waited for
        // The daemon's message list grows across connections, so the awaited count rises with each
        // case. Without the wait the check could run before the message has been read, because the
        // client returned without a reply.
        ASSERT_TRUE(daemon_.WaitForMessages(++sent, 5000));
        EXPECT_EQ(daemon_.Messages().back().replyMode, c.onWire);
        // Success leaves the connection open. It is closed and the field zeroed so the next case
        // registers from a clean start.
        closesocket(sock_.Socket);
        sock_.Socket = 0;
    }
}

TEST_F(EventClientTest, ReplyStatusesAndReasonsMapToCodes) {
    struct Case {
        const char* name;
        zent_test::WireBytes reply;
        LONG expected;
    };
    // The sequence number is the register's own, filled in by the script.
    const Case cases[] = {
        {"accepted", DaemonReply(0, 1, 4242, 0, 7), NMS_OK},
        {"refused, reason 2", DaemonReply(0, 2, 0, 2), NMS_EVENT_ERR_REFUSED},
        {"refused, reason 3", DaemonReply(0, 2, 0, 3), NMS_EVENT_ERR_REPLY},
        {"unknown status", DaemonReply(0, 7, 0, 0), NMS_EVENT_ERR_REPLY},
        {"not a reply", zent_test::DaemonEvent(zent_test::WireBytes(20, 0), 5),
         NMS_EVENT_ERR_REPLY},
        {"reply with a short body", zent_test::DaemonEvent(zent_test::WireBytes(8, 0), 3),
         NMS_EVENT_ERR_REPLY},
    };
    // Declared ahead of the script because the script captures it by reference: advancing the loop
    // also selects the reply the daemon sends next.
    std::size_t index = 0;
    StartDaemon([&](const DaemonMessage& m, int) {
        zent_test::WireBytes reply = cases[index].reply;
        // The canned replies were built with sequence 0, so the real number is patched into bytes
        // 8 and 9, high byte first: 0x0102 becomes 01, 02.
        reply[8] = static_cast<std::uint8_t>(m.sequence >> 8);
        reply[9] = static_cast<std::uint8_t>(m.sequence);
        return std::vector<DaemonWrite>{{reply}};
    });
    for (; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        DWORD id = 0;
        ASSERT_EQ(Register(0, &id), c.expected);
        if (c.expected == NMS_OK) {
            EXPECT_EQ(id, 4242u);
            closesocket(sock_.Socket);
        } else {
            EXPECT_EQ(sock_.Socket, 0u) << "a failed registration closes its socket";
        }
        sock_.Socket = 0;
    }
}

TEST_F(EventClientTest, ReplyArrivingInThreePiecesIsOneMessage) {
    StartDaemon([](const DaemonMessage& m, int) {
        // The cuts fall after 7 and 17 bytes, so the first piece ends before the sequence number
        // at bytes 8 and 9. A client that took one receive for one message would fail here.
        const auto reply = DaemonReply(m.sequence, 1, 31337);
        return std::vector<DaemonWrite>{
            {{reply.begin(), reply.begin() + 7}, 0},
            {{reply.begin() + 7, reply.begin() + 17}, 150},
            {{reply.begin() + 17, reply.end()}, 150},
        };
    });
    DWORD id = 0;
    ASSERT_THAT(Register(0, &id), EventIs(NMS_OK));
    EXPECT_EQ(id, 31337u);
}

TEST_F(EventClientTest, SilentDaemonEndsTheWaitAfterTheConfiguredTimeOut) {
    StartDaemon(nullptr, "2");
    DWORD id = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(Register(0, &id), EventIs(NMS_EVENT_ERR_TIMEOUT));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound sits slightly under two seconds to allow for timer granularity; the upper
    // one is wide so a loaded machine does not fail the test.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(sock_.Socket, 0u);

    // The time-out was read once: a later change of the setting does not apply.
    WriteSettings(kDaemonAddress, std::to_string(daemon_.TcpPort()), "1");
    // The setting now says 1 second, so a client that read it again would return too early for the
    // 1.9 second bound below.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_THAT(Register(0, &id), EventIs(NMS_EVENT_ERR_TIMEOUT));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 1.9);
}

// Setting 6 of 0 or not a number means 60 seconds. Each case waits that long, so each is a
// test of its own (CTest runs them in parallel with the rest).
class DefaultTimeoutTest : public EventClientTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultTimeoutTest, WaitsSixtySeconds) {
    // The parameter becomes the text of setting 6, so both instances run the same body with a
    // different unusable value.
    StartDaemon(nullptr, GetParam());
    DWORD id = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(Register(0, &id), EventIs(NMS_EVENT_ERR_TIMEOUT));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The window is far from the 2 seconds other tests configure, and leaves half a minute for a
    // slow machine.
    EXPECT_GE(seconds, 59.0);
    EXPECT_LT(seconds, 90.0);
}

INSTANTIATE_TEST_SUITE_P(ZeroOrText, DefaultTimeoutTest, ::testing::Values("0", "soon"));

TEST_F(EventClientTest, EntryListOfTwelveIsSentAsTen) {
    StartDaemon(AcceptEverything());
    DWORD id = 0;
    ASSERT_THAT(Register(0, &id), EventIs(NMS_OK));
    ASSERT_EQ(id, 1000u);

    NmsEntryListRequest request{};
    request.ReplyMode = 0;
    request.Values[0] = 8;
    request.Values[1] = 10;
    request.Values[2] = 12;
    // Two more than the request has room for; the client must limit the count before it copies
    // entries, or it would read past the array.
    request.Count = 12;
    request.HeaderValue = 0xABCD;
    request.BodyValue = 0x11223344;
    // Even entries carry text and odd ones a number, so a mix-up between neighbours shows. Entry
    // 3, for example, has ItemId 103, kind 4, number 0x0A0B0C03 and an empty text.
    for (int i = 0; i < NMS_MAX_LIST_ENTRIES; ++i) {
        NmsListEntry& e = request.Entries[i];
        e.ItemId = static_cast<WORD>(100 + i);
        e.HasText = i % 2 == 0 ? 1 : 0;
        e.ItemKind = i % 2 == 0 ? 1 : 4;
        e.Number = i % 2 == 0 ? 0 : 0x0A0B0C00u + i;
        std::snprintf(e.Text, sizeof e.Text, i % 2 == 0 ? "text %d" : "", i);
    }
    // 0x10000 + 1000: the header carries the identifier's low 16 bits, the body all 32.
    const DWORD registration = 0x10000 + id;
    ASSERT_THAT(nms_event_send_list(&sock_, &request, registration), EventIs(NMS_OK));
    // BodyValue works in both directions: 0x11223344 goes out in the body, and the accepted reply
    // overwrites it.
    EXPECT_EQ(request.BodyValue, 2001u) << "the reply's second result";

    ASSERT_TRUE(daemon_.WaitForMessages(2, 5000));
    // Message 0 is the registration, so the list is at index 1.
    const DaemonMessage m = daemon_.Messages()[1];
    // 20 bytes of header, 16 of fixed fields and ten slots of 88 bytes: 20 + 16 + 880 = 916.
    ASSERT_EQ(m.bytes.size(), 916u);
    EXPECT_EQ(m.bodyLength, 896u);
    EXPECT_EQ(m.type, NMS_MSG_ENTRY_LIST);
    EXPECT_EQ(m.replyMode, 0);
    EXPECT_EQ(m.sequence, request.Sequence);
    EXPECT_EQ(m.registrationId, static_cast<std::uint16_t>(registration));
    EXPECT_EQ(m.supplied, 0xABCD);
    EXPECT_EQ(m.zero, 0);
    EXPECT_EQ(m.U32(0), registration);
    EXPECT_EQ(m.U32(4), 0x11223344u);
    EXPECT_EQ(m.U16(8), 8);
    EXPECT_EQ(m.U16(10), 10);
    EXPECT_EQ(m.U16(12), 12);
    EXPECT_EQ(m.U16(14), 10) << "count limited to ten";
    for (int i = 0; i < NMS_MAX_LIST_ENTRIES; ++i) {
        SCOPED_TRACE(i);
        // Slot 3 starts at 16 + 264 = 280, so its ItemId is at 282 and its text runs from 304 to
        // 368, where slot 4 begins.
        const std::size_t base = 16 + 88 * static_cast<std::size_t>(i);
        EXPECT_EQ(m.U16(base + 2), 100 + i);
        EXPECT_EQ(m.U16(base + 4), i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(m.U16(base + 8), i % 2 == 0 ? 1 : 4);
        EXPECT_EQ(m.U32(base + 20), i % 2 == 0 ? 0u : 0x0A0B0C00u + i);
        EXPECT_EQ(m.Text(base + 24, 64), i % 2 == 0 ? "text " + std::to_string(i) : "");
    }
}

TEST_F(EventClientTest, EntryListSlotsBeyondTheCountAreSentEmpty) {
    StartDaemon(AcceptEverything());
    DWORD id = 0;
    ASSERT_THAT(Register(0, &id), EventIs(NMS_OK));
    NmsEntryListRequest request{};
    request.ReplyMode = 1;
    request.Count = 3;
    for (NmsListEntry& e : request.Entries) {
        // All ten slots are filled although Count is 3, so a zero on the wire proves that the
        // client blanked the slot and did not merely copy an empty one.
        e.ItemId = 0x5555;
    }
    ASSERT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(2, 5000));
    const DaemonMessage m = daemon_.Messages()[1];
    // Mode 1 travels unchanged in an entry list, whereas a registration sends it as 0.
    EXPECT_EQ(m.replyMode, 1);
    EXPECT_EQ(m.U16(14), 3);
    EXPECT_EQ(m.U16(16 + 2), 0x5555);
    EXPECT_EQ(m.U16(16 + 88 * 2 + 2), 0x5555);
    // Slots 0 to 2 are within the count; slot 3 is the first beyond it.
    EXPECT_EQ(m.U16(16 + 88 * 3 + 2), 0);
}

TEST_F(EventClientTest, RefusedEntryListClosesTheSocket) {
    // The index counts messages: the registration at 0 is accepted with identifier 5, and what
    // follows is refused with reason 2.
    StartDaemon([](const DaemonMessage& m, int index) {
        return std::vector<DaemonWrite>{
            {index == 0 ? DaemonReply(m.sequence, 1, 5) : DaemonReply(m.sequence, 2, 0, 2)}};
    });
    DWORD id = 0;
    ASSERT_THAT(Register(0, &id), EventIs(NMS_OK));
    NmsEntryListRequest request{};
    request.BodyValue = 99;
    EXPECT_THAT(nms_event_send_list(&sock_, &request, id), EventIs(NMS_EVENT_ERR_REFUSED));
    EXPECT_EQ(sock_.Socket, 0u);
    // A refusal leaves the caller's value as it was, unlike an accepted list, which replaces it.
    EXPECT_EQ(request.BodyValue, 99u);
}

TEST_F(EventClientTest, RegistrationOverUdpEndsForWantOfAPortSetting) {
    StartDaemon(nullptr);
    NmsRegisterRequest request{};
    sock_ = FreshSocket(IPPROTO_UDP);
    DWORD id = 0;
    // The daemon's host resolves here, so the call gets as far as the port. With an unknown host
    // the UDP case in the next test ends with the host's code instead.
    EXPECT_THAT(nms_event_register(&sock_, &request, &id), EventIs(NMS_EVENT_ERR_UDP_PORT_SETTING));
    EXPECT_EQ(sock_.Socket, 0u);
}

TEST_F(EventClientTest, SetUpFailuresOfRegistration) {
    struct Case {
        const char* name;
        LONG protocol;
        std::string host;
        std::string port;
        LONG expected;
    };
    StartDaemon(nullptr);
    const std::string port = std::to_string(daemon_.TcpPort());
    // Over TCP an unknown host and a refused connection share one code, while UDP reports the
    // unknown host separately. The refused case uses the daemon's real port on another loopback
    // address, so only the address is at fault.
    const Case cases[] = {
        {"TCP port 0", IPPROTO_TCP, kDaemonAddress, "0", NMS_EVENT_ERR_TCP_PORT_ZERO},
        {"TCP port not a number", IPPROTO_TCP, kDaemonAddress, "none", NMS_EVENT_ERR_TCP_PORT_ZERO},
        {"nobody listening", IPPROTO_TCP, "127.0.0.31", port, NMS_EVENT_ERR_CONNECT},
        {"unknown host", IPPROTO_TCP, "no-such-host.invalid", port, NMS_EVENT_ERR_CONNECT},
        {"UDP, unknown daemon host", IPPROTO_UDP, "no-such-host.invalid", port,
         NMS_EVENT_ERR_HOST_UNKNOWN},
        {"neither TCP nor UDP", 99, kDaemonAddress, port, NMS_EVENT_ERR_PROTOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Host and port reach the client through the settings, not through the request, so they
        // are rewritten before each call.
        WriteSettings(c.host, c.port, "2");
        NmsRegisterRequest request{};
        sock_ = FreshSocket(c.protocol);
        DWORD id = 0;
        EXPECT_EQ(nms_event_register(&sock_, &request, &id), c.expected);
        EXPECT_EQ(sock_.Socket, 0u);
    }
    // The daemon was listening throughout, so zero connections shows that none of these cases got
    // through to it.
    EXPECT_EQ(daemon_.Connections(), 0);
}

}  // namespace
}  // namespace event_test
