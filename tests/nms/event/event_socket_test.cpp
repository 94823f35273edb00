// nms_socket_create and nms_socket_connect over real sockets on loopback.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/nms/event/event_fixture.h"
#include "tests/support/status_matchers.h"

namespace event_test {
namespace {

using zent_test::EventIs;

// Exercises creating and connecting a socket from a filled-in description, with the fixture's
// daemon supplying both a port that is taken and a peer that answers. Describe prepares the input,
// the call under test resolves host and port setting and writes Address and Socket back, and the
// test compares these with what WinSock reports. The daemon must be started first, because the
// port settings point at it.
class EventSocketTest : public EventClientTest {
  protected:
    NmsSocket Describe(LONG protocol, const char* host, LONG portSetting) {
        NmsSocket sock = FreshSocket(protocol);
        std::snprintf(sock.Host, sizeof sock.Host, "%s", host);
        // A value of 0 leaves the port to the system; other values are the number of the setting
        // that holds the port.
        sock.PortSetting = portSetting;
        return sock;
    }
};

TEST_F(EventSocketTest, CreateBindsAndReportsItsCodes) {
    StartDaemon(nullptr);
    // Setting 7 names the daemon's TCP port, which is taken.
    struct Case {
        const char* name;
        LONG protocol;
        const char* host;
        LONG portSetting;
        LONG backlog;
        LONG expected;
    };
    const Case cases[] = {
        {"TCP, system's port, listening", IPPROTO_TCP, "localhost", 0, 5, NMS_OK},
        {"UDP, system's port", IPPROTO_UDP, "127.0.0.1", 0, 5, NMS_OK},
        {"port setting undefined", IPPROTO_TCP, "localhost", 8, 5, NMS_ERR_UNKNOWN_SERVICE},
        {"port in use", IPPROTO_TCP, "localhost", NMS_CFG_EVENTD_TCP_PORT, 5,
         NMS_ERR_ADDRESS_IN_USE},
        {"unknown protocol", 1, "localhost", 0, 5, NMS_ERR_GENERIC},
        {"unknown host", IPPROTO_TCP, "no-such-host.invalid", 0, 5, NMS_ERR_GENERIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NmsSocket sock = Describe(c.protocol, c.host, c.portSetting);
        EXPECT_EQ(nms_socket_create(&sock, c.backlog), c.expected);
        if (c.expected == NMS_OK) {
            EXPECT_NE(sock.Address.sin_port, 0);
            sockaddr_in bound{};
            int length = sizeof bound;
            // WinSock's own view of the socket is the reference: the port it picked must have been
            // copied back into Address, in network order.
            ASSERT_EQ(getsockname(sock.Socket, reinterpret_cast<sockaddr*>(&bound), &length), 0);
            EXPECT_EQ(bound.sin_port, sock.Address.sin_port);
            closesocket(sock.Socket);
        } else {
            EXPECT_EQ(sock.Socket, 0u) << "nothing is left open";
        }
    }
    // A port setting whose text is 0 is an error with its own code; it does not mean the system's
    // choice, as PortSetting 0 does.
    WriteSettings(kDaemonAddress, "0", "2");
    NmsSocket zero = Describe(IPPROTO_TCP, "localhost", NMS_CFG_EVENTD_TCP_PORT);
    EXPECT_THAT(nms_socket_create(&zero, 5), EventIs(NMS_ERR_PORT_ZERO));
}

TEST_F(EventSocketTest, ConnectReachesTheDaemonOrSaysWhy) {
    StartDaemon(nullptr);
    NmsSocket sock = Describe(IPPROTO_TCP, kDaemonAddress, NMS_CFG_EVENTD_TCP_PORT);
    ASSERT_THAT(nms_socket_connect(&sock), EventIs(NMS_OK));
    EXPECT_EQ(sock.Address.sin_addr.s_addr, inet_addr(kDaemonAddress));
    EXPECT_EQ(ntohs(sock.Address.sin_port), daemon_.TcpPort());
    // Starts as FALSE so that only the option read from the socket can make the check pass.
    BOOL keepAlive = FALSE;
    int length = sizeof keepAlive;
    ASSERT_EQ(getsockopt(sock.Socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<char*>(&keepAlive),
                         &length),
              0);
    EXPECT_TRUE(keepAlive);
    closesocket(sock.Socket);

    NmsSocket refused = Describe(IPPROTO_TCP, "127.0.0.31", NMS_CFG_EVENTD_TCP_PORT);
    // Here the raw WinSock error is returned, not one of the NMS codes.
    EXPECT_EQ(nms_socket_connect(&refused), WSAECONNREFUSED);
    EXPECT_EQ(refused.Socket, 0u);

    // The first number exceeds 255, so the text is no valid dotted address and the call fails with
    // the generic code.
    NmsSocket invalid = Describe(IPPROTO_TCP, "300.1.2.3", NMS_CFG_EVENTD_TCP_PORT);
    EXPECT_THAT(nms_socket_connect(&invalid), EventIs(NMS_ERR_GENERIC));
}

}  // namespace
}  // namespace event_test
