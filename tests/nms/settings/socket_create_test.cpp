// lib_socket_create over real sockets on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nms/settings/config.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

// Tests socket creation from a description, covering the address and port written back, listening,
// service names and error codes. Describe fills in the inputs, Create makes the call and remembers
// any socket it yields, and TearDown closes those before it ends WinSock. Socket starts as
// INVALID_SOCKET, and that value is how Create tells whether a socket was opened. The prefix gives
// each test its own settings.
class SocketCreateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override {
        // The sockets are closed while WinSock is still started, since closesocket fails after the
        // last clean-up.
        for (SOCKET s : opened_) {
            closesocket(s);
        }
        WSACleanup();
    }
    NmsSocket Describe(LONG protocol, const char* host, const char* service = "") {
        NmsSocket sock;
        // The input fields are set after this fill, so an output field the call forgets keeps 0x5c
        // bytes and fails a comparison.
        std::memset(&sock, 0x5c, sizeof sock);  // garbage everywhere the call must set
        sock.PortSetting = 0;
        std::snprintf(sock.ServiceName, sizeof sock.ServiceName, "%s", service);
        sock.Protocol = protocol;
        std::snprintf(sock.Host, sizeof sock.Host, "%s", host);
        sock.Socket = INVALID_SOCKET;
        return sock;
    }
    LONG Create(NmsSocket& sock, LONG backlog) {
        const LONG result = lib_socket_create(&sock, backlog);
        // The result is not consulted: a failed bind returns an error and still leaves a socket
        // that has to be closed.
        if (sock.Socket != INVALID_SOCKET) {
            opened_.push_back(sock.Socket);
        }
        return result;
    }
    static USHORT BoundPort(SOCKET s) {
        sockaddr_in local{};
        int length = sizeof local;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&local), &length), 0);
        // Left in network order, as Address.sin_port is, so the two can be compared directly.
        return local.sin_port;
    }
    TempPrefix prefix_;
    std::vector<SOCKET> opened_;
};

TEST_F(SocketCreateTest, BindsDatagramSocketsForDottedAndNamedHosts) {
    for (const char* host : {"127.0.0.1", "localhost", "10.0.0.1"}) {
        SCOPED_TRACE(host);
        NmsSocket sock = Describe(IPPROTO_UDP, host);
        ASSERT_EQ(Create(sock, 5), NMS_OK);
        EXPECT_EQ(sock.Address.sin_family, AF_INET);
        EXPECT_EQ(sock.Address.sin_addr.s_addr, INADDR_ANY);
        EXPECT_NE(sock.Address.sin_port, 0);
        EXPECT_EQ(sock.Address.sin_port, BoundPort(sock.Socket));
        // The padding held 0x5c bytes before the call, so zeros show that it was cleared.
        EXPECT_EQ(std::string(sock.Address.sin_zero, 8), std::string(8, '\0'));
        EXPECT_EQ(sock.Protocol, 17);  // setting 14's default
    }
}

TEST_F(SocketCreateTest, DatagramProtocolComesFromTheSetting) {
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nTL_UDP_PROTOCOL=0\n");
    NmsSocket sock = Describe(IPPROTO_UDP, "127.0.0.1");
    ASSERT_EQ(Create(sock, -1), NMS_OK);
    // The call replaces the protocol it was given with the setting's value: 17 went in and 0 comes
    // out.
    EXPECT_EQ(sock.Protocol, 0);
}

TEST_F(SocketCreateTest, StreamSocketListensWhenAskedAndTakesConnections) {
    NmsSocket sock = Describe(IPPROTO_TCP, "127.0.0.1");
    ASSERT_EQ(Create(sock, 5), NMS_OK);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    opened_.push_back(client);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Copied without htons because the port is already in network order.
    to.sin_port = sock.Address.sin_port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection completes without an accept, because the system finishes the handshake for a
    // listening socket and queues it in the backlog.
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);

    // Backlog below 0: bound, not listening, so a connection is refused.
    NmsSocket quiet = Describe(IPPROTO_TCP, "127.0.0.1");
    ASSERT_EQ(Create(quiet, -1), NMS_OK);
    SOCKET second = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    opened_.push_back(second);
    // Only the port changes; family and loopback address are reused from the first connection.
    to.sin_port = quiet.Address.sin_port;
    EXPECT_EQ(connect(second, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(SocketCreateTest, ServiceNameGivesThePortAndASecondBindFindsItInUse) {
    // "asp" is 27374/udp in the services database.
    // The port is fixed, so another run of this suite on the machine may hold it for a
    // moment: wait for it briefly rather than fail.
    NmsSocket first = Describe(IPPROTO_UDP, "127.0.0.1", "asp");
    // Starts as the code that means "try again", so the loop runs at least once.
    LONG result = NMS_ERR_ADDRESS_IN_USE;
    // At most 50 attempts with a 100 ms pause between them, so about five seconds; any other
    // result ends the loop at once.
    for (int attempt = 0; attempt < 50 && result == NMS_ERR_ADDRESS_IN_USE; ++attempt) {
        if (attempt > 0) {
            // The failed attempt left a socket open. It is closed and taken off the list, or
            // TearDown would close the same handle a second time.
            closesocket(first.Socket);
            opened_.pop_back();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The description is built afresh, because the earlier call may have overwritten its
        // fields.
        first = Describe(IPPROTO_UDP, "127.0.0.1", "asp");
        result = Create(first, -1);
    }
    ASSERT_EQ(result, NMS_OK);
    EXPECT_EQ(ntohs(first.Address.sin_port), 27374);
    NmsSocket second = Describe(IPPROTO_UDP, "127.0.0.1", "asp");
    EXPECT_EQ(Create(second, -1), NMS_ERR_ADDRESS_IN_USE);
    // The socket was created before the bind failed; it is the caller's to close.
    EXPECT_NE(second.Socket, INVALID_SOCKET);
}

TEST_F(SocketCreateTest, FailuresReportTheirCodes) {
    struct Case {
        const char* name;
        LONG protocol;
        const char* host;
        const char* service;
        LONG expected;
    } cases[] = {
        {"unknown service", IPPROTO_UDP, "127.0.0.1", "no-such-svc", NMS_ERR_UNKNOWN_SERVICE},
        {"udp-only service over tcp", IPPROTO_TCP, "127.0.0.1", "biff", NMS_ERR_UNKNOWN_SERVICE},
        {"unknown protocol", 99, "127.0.0.1", "", NMS_ERR_GENERIC},
        {"unresolvable name", IPPROTO_UDP, "no-such-host.invalid", "", NMS_ERR_GENERIC},
        {"invalid dotted address", IPPROTO_UDP, "300.1.2.3", "", NMS_ERR_GENERIC},
        {"empty host", IPPROTO_UDP, "", "", NMS_ERR_GENERIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NmsSocket sock = Describe(c.protocol, c.host, c.service);
        EXPECT_EQ(Create(sock, -1), c.expected);
        // These failures occur before a socket exists, so the field keeps its starting value. A
        // failed bind, in the test above, behaves differently.
        EXPECT_EQ(sock.Socket, INVALID_SOCKET);
    }
}

TEST_F(SocketCreateTest, FullWidthFieldsWithoutTerminatorAreReadNoFurther) {
    NmsSocket sock = Describe(IPPROTO_UDP, "127.0.0.1");
    // The whole field is filled, so code that searched for a terminator would run into the
    // neighbouring memory. The name has to be bounded by the field's width.
    std::memset(sock.ServiceName, 'z', sizeof sock.ServiceName);  // no NUL in the field
    EXPECT_EQ(Create(sock, -1), NMS_ERR_UNKNOWN_SERVICE);
    NmsSocket host = Describe(IPPROTO_UDP, "");
    // The same check for the host: digits across the full width, again with no terminator.
    std::memset(host.Host, '1', sizeof host.Host);
    EXPECT_EQ(Create(host, -1), NMS_ERR_GENERIC);
}

TEST(SocketCreateNoStartupTest, WithoutWinsockTheSocketCallsError) {
    TempPrefix prefix;
    // This test stands outside the fixture, whose SetUp would start WinSock. It also depends on
    // earlier tests in the process having balanced their starts.
    ASSERT_EQ(ZentWinsockStartupCount(), 0);
    NmsSocket sock{};
    sock.Protocol = IPPROTO_UDP;
    std::strcpy(sock.Host, "127.0.0.1");
    sock.Socket = INVALID_SOCKET;
    // The host look-up is the first call that needs a start-up.
    EXPECT_EQ(lib_socket_create(&sock, -1), NMS_ERR_GENERIC);
    // The generic result does not reveal the cause, so WinSock's last error is checked to confirm
    // that the missing start-up was the reason.
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
