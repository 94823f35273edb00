// The BSD calls over real loopback sockets, with WinSock error reporting, and the fault
// seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "platform/winsock/winsock.h"
#include "tests/support/high_descriptors.h"

namespace {

// Runs the socket calls over real loopback sockets and checks each result together with the number
// WSAGetLastError gives. SocketTest wraps a test in one start-up and clean-up and closes the
// handles listed in sockets_. The usual path is to bind to port zero, ask the socket which address
// it got, send there, wait with select and then receive. Fault calls make chosen system calls fail
// on demand, and LateDatagram sends from a second thread to tell a blocking receive from a
// non-blocking one. The tests for fd_set itself and for clean-up stand outside the fixture, the
// latter because it needs the start-up count to begin at zero.
class SocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override {
        // Faults are armed through free functions, not on a socket, so one left over by a test
        // that stopped early would otherwise reach the next test.
        ZentClearRawFaults();
        for (SOCKET s : sockets_) {
            closesocket(s);
        }
        // Comes after the closing loop: once the last clean-up has run, closesocket fails with
        // WSANOTINITIALISED.
        WSACleanup();
    }
    // Opens a socket with the default protocol for its type and lists it for TearDown. The check
    // is an EXPECT because an ASSERT returns without a value and cannot stand in a function that
    // returns one, so the test goes on even after a failed open.
    SOCKET Open(int type) {
        SOCKET s = socket(AF_INET, type, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        sockets_.push_back(s);
        return s;
    }
    // The port is stored as given, so a caller must pass it in network byte order. The default of
    // zero lets bind choose a free port, which keeps tests from colliding over fixed numbers.
    static sockaddr_in Loopback(USHORT port = 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = port;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    // Reads back the address the system gave the socket, which is the only way to learn a port
    // chosen by bind. The length goes in as the room available and must come back as the size of a
    // full sockaddr_in.
    static sockaddr_in Bound(SOCKET s) {
        sockaddr_in address{};
        int length = sizeof address;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
        EXPECT_EQ(length, static_cast<int>(sizeof address));
        return address;
    }
    SOCKET BoundUdp() {
        SOCKET s = Open(SOCK_DGRAM);
        sockaddr_in local = Loopback();
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        return s;
    }
    // Returns what select returns: 1 when the socket has something to read, 0 on time-out,
    // SOCKET_ERROR on failure. The limit is split into seconds and microseconds, so 2500 ms
    // becomes 2 s and 500000 us, and 0 ms only looks without waiting.
    static int WaitReadable(SOCKET s, long ms) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval limit{ms / 1000, (ms % 1000) * 1000};
        // The first argument bounds nothing here: zero is passed even for sockets numbered above
        // 1100, because the set carries its own count.
        return select(0, &readable, nullptr, nullptr, &limit);
    }
    // Handles TearDown will close. A test that closes one of them itself must also take it off the
    // list, or the same number is closed twice.
    std::vector<SOCKET> sockets_;
};

TEST_F(SocketTest, DatagramsTravelBetweenLoopbackSocketsWithTheSenderAddress) {
    SOCKET receiver = BoundUdp();
    SOCKET sender = BoundUdp();
    const sockaddr_in to = Bound(receiver);
    // Shows the socket quiet before the send, so the 1 seen later can only come from the datagram.
    EXPECT_EQ(WaitReadable(receiver, 0), 0);
    ASSERT_EQ(sendto(sender, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 5);
    // An ASSERT with a limit, because recvfrom on a blocking socket would hang the test if the
    // datagram never came.
    ASSERT_EQ(WaitReadable(receiver, 2000), 1);
    char buffer[16] = {};
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLength),
              5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.sin_port, Bound(sender).sin_port);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(std::string(inet_ntoa(from.sin_addr)), "127.0.0.1");
}

TEST_F(SocketTest, StreamConnectionCarriesDataBothWays) {
    SOCKET listener = Open(SOCK_STREAM);
    sockaddr_in local = Loopback();
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, SOMAXCONN), 0);
    const sockaddr_in server = Bound(listener);

    SOCKET client = Open(SOCK_STREAM);
    // The system completes the connection into the listener's queue, so connect returns before
    // accept is called and one thread can play both sides.
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    ASSERT_NE(accepted, INVALID_SOCKET);
    // Pushed last, after listener and client, so that the pop_back below removes exactly this
    // handle once it has been closed.
    sockets_.push_back(accepted);
    EXPECT_EQ(peer.sin_port, Bound(client).sin_port);

    EXPECT_EQ(send(client, "ping", 4, 0), 4);
    char buffer[8] = {};
    EXPECT_EQ(recv(accepted, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(send(accepted, "pong", 4, 0), 4);
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    // After the peer closes, recv reports the end and send fails without a signal.
    closesocket(accepted);
    sockets_.pop_back();
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);
    int result = 0;
    // The first send after the close may still succeed, since the peer's refusal comes back only
    // in answer to it. A later one then fails, so up to ten tries are allowed. Whether the system
    // says ECONNRESET or EPIPE, the caller gets WSAECONNRESET.
    for (int i = 0; i < 10 && result != SOCKET_ERROR; ++i) {
        result = send(client, "x", 1, 0);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(SocketTest, ErrorsComeBackAsWinsockNumbers) {
    // Port in use.
    SOCKET first = BoundUdp();
    const sockaddr_in taken = Bound(first);
    SOCKET second = Open(SOCK_DGRAM);
    EXPECT_EQ(bind(second, reinterpret_cast<const sockaddr*>(&taken), sizeof taken), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

    // Nobody listening.
    SOCKET client = Open(SOCK_STREAM);
    // The port taken above belongs to a datagram socket. TCP ports are numbered apart from UDP
    // ports, so no stream listener answers there and the connection is refused.
    EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&taken), sizeof taken),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);

    // Not a socket, wrong family, short address.
    EXPECT_EQ(closesocket(static_cast<SOCKET>(100000)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    sockaddr_in local = Loopback();
    // Eight bytes is less than a whole sockaddr_in, so the call is refused for its length although
    // the address itself is good.
    EXPECT_EQ(bind(second, reinterpret_cast<sockaddr*>(&local), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // select with nothing to wait for.
    fd_set none;
    FD_ZERO(&none);
    timeval zero{0, 0};
    EXPECT_EQ(select(0, &none, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    // A successful call clears the last error.
    int length = sizeof local;
    // The failed select just above left WSAEINVAL behind, so a zero afterwards shows that success
    // resets the error and does not merely leave it alone.
    EXPECT_EQ(getsockname(first, reinterpret_cast<sockaddr*>(&local), &length), 0);
    EXPECT_EQ(WSAGetLastError(), 0);
}

TEST_F(SocketTest, NonBlockingSocketsSayWouldBlockAndCountWaitingBytes) {
    SOCKET receiver = BoundUdp();
    ULONG on = 1;
    ASSERT_EQ(ioctlsocket(receiver, FIONBIO, &on), 0);
    char buffer[8];
    // Nothing has been sent yet, so a blocking socket would wait here; this one must return at
    // once.
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    SOCKET sender = BoundUdp();
    const sockaddr_in to = Bound(receiver);
    ASSERT_EQ(sendto(sender, "abc", 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
    ASSERT_EQ(WaitReadable(receiver, 2000), 1);
    ULONG waiting = 0;
    ASSERT_EQ(ioctlsocket(receiver, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 3u);
    EXPECT_EQ(ioctlsocket(receiver, 0x1234, &waiting), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(SocketTest, OptionsUseThePlatformNumbers) {
    SOCKET s = Open(SOCK_DGRAM);
    const BOOL yes = TRUE;
    EXPECT_EQ(
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes),
        0);
    EXPECT_EQ(
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes),
        0);
    int value = 0;
    int length = sizeof value;
    // The length is passed by address and carried on to the later getsockopt calls without being
    // reset, so each of them must leave it fit for an int.
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_NE(value, 0);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, SOCK_DGRAM);
    // The time-out crosses this interface as a plain count of milliseconds, not as a timeval, and
    // 1500 must read back as 1500 with the half second kept.
    const DWORD timeoutMs = 1500;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                         sizeof timeoutMs),
              0);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, 1500);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&yes), sizeof yes),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

TEST_F(SocketTest, FailedSystemCallsReachTheCallerAsWinSockErrors) {
    SOCKET receiver = BoundUdp();
    SOCKET sender = BoundUdp();
    const sockaddr_in to = Bound(receiver);
    const auto* toAddress = reinterpret_cast<const sockaddr*>(&to);

    // Each system error comes out as its WinSock number, through the one mapping.
    struct Case {
        int error;
        int wsaError;
    };
    const Case cases[] = {
        {ENETUNREACH, WSAENETUNREACH}, {EAGAIN, WSAEWOULDBLOCK}, {ECANCELED, WSAEINTR},
        {ENOBUFS, WSAENOBUFS},         {EPIPE, WSAECONNRESET},   {EIO, WSASYSCALLFAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Without further arguments the fault hits the next call of that kind, so each round arms
        // it afresh for a single sendto. The failed sends put nothing in the receiver's queue.
        ZentFailRawCall(ZentRawCall::SendTo, c.error);
        EXPECT_EQ(sendto(sender, "x", 1, 0, toAddress, sizeof to), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.wsaError);
    }

    // Only the chosen call of the chosen kind fails: here the second send.
    ZentFailRawCall(ZentRawCall::SendTo, ENETUNREACH, 2);
    // Arming starts the count again: the rounds above are not in it. With the fault set for call
    // 2, "a" goes out, "b" fails and "c" goes out, which makes three calls seen.
    EXPECT_EQ(sendto(sender, "a", 1, 0, toAddress, sizeof to), 1);
    EXPECT_EQ(sendto(sender, "b", 1, 0, toAddress, sizeof to), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    EXPECT_EQ(sendto(sender, "c", 1, 0, toAddress, sizeof to), 1);
    EXPECT_EQ(ZentRawCallsSeen(ZentRawCall::SendTo), 3);

    // A send interrupted by a signal is made again, as for a real signal: one datagram.
    ZentFailRawCall(ZentRawCall::SendTo, EINTR, 1, 2);
    // Calls 1 and 2 are interrupted and the third gets through. The caller sees one successful
    // send of one byte, while the count below shows the three tries.
    EXPECT_EQ(sendto(sender, "d", 1, 0, toAddress, sizeof to), 1);
    EXPECT_EQ(ZentRawCallsSeen(ZentRawCall::SendTo), 3);

    // select: a time-out even though datagrams wait, then a cancelled wait, then a real one.
    ZentFailRawCall(ZentRawCall::Poll, kZentPollTimesOut);
    // The datagrams "a", "c" and "d" are already waiting, so a real poll would report the socket
    // readable; the 0 comes from the fault alone.
    EXPECT_EQ(WaitReadable(receiver, 2000), 0);
    ZentFailRawCall(ZentRawCall::Poll, ECANCELED);
    EXPECT_EQ(WaitReadable(receiver, 2000), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    // The cancelled wait used up its fault, so this call reaches the real poll and finds the
    // waiting datagrams.
    EXPECT_EQ(WaitReadable(receiver, 2000), 1);

    ZentFailRawCall(ZentRawCall::Recv, ECONNRESET);
    char buffer[4];
    // The fault takes the place of the real receive, so no datagram is consumed and "a" is still
    // first in the queue.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    // The exact order shows which sends really went out: "b" never left, and "d" arrived once
    // despite three tries.
    for (char expected : {'a', 'c', 'd'}) {
        ASSERT_EQ(WaitReadable(receiver, 2000), 1);
        EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
        EXPECT_EQ(buffer[0], expected);
    }
    ZentClearRawFaults();
    EXPECT_EQ(ZentRawCallsSeen(ZentRawCall::Recv), 0) << "cleared kinds count nothing";
}

TEST_F(SocketTest, SocketSetsHoldSocketsOfAnyNumber) {
    // Descriptors above the C library's 1024-bit sets, as in a process that holds many
    // files: select must still see the datagram.
    zent_test::HighDescriptors descriptors(1100);
    // Where the process may not hold that many descriptors the test is skipped with the reason;
    // any other trouble fails it on the check that follows.
    if (descriptors.TooFew())
        GTEST_SKIP() << descriptors.Error();
    ASSERT_EQ(descriptors.Error(), "");

    SOCKET receiver = BoundUdp();
    SOCKET sender = BoundUdp();
    // Confirms that the setup worked: with a low number the rest would pass without testing
    // anything.
    EXPECT_GT(receiver, 1100u);
    const sockaddr_in to = Bound(receiver);
    EXPECT_EQ(WaitReadable(receiver, 0), 0);
    ASSERT_EQ(sendto(sender, "far", 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sender, &readable);
    FD_SET(receiver, &readable);
    timeval wait{2, 0};
    // Both sockets go into the set but only the receiver has data. select must rewrite the set to
    // hold just the ready ones, so the count drops from 2 to 1 and the sender is gone.
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    EXPECT_EQ(readable.fd_count, 1u);
    EXPECT_TRUE(FD_ISSET(receiver, &readable));
    EXPECT_FALSE(FD_ISSET(sender, &readable));
}

TEST(FdSetTest, ASetIsACountAndAnArrayOfSockets) {
    fd_set set;
    FD_ZERO(&set);
    EXPECT_EQ(set.fd_count, 0u);
    FD_SET(5000, &set);
    FD_SET(7, &set);
    FD_SET(5000, &set);  // already there
    ASSERT_EQ(set.fd_count, 2u);
    EXPECT_EQ(set.fd_array[0], 5000u);
    EXPECT_TRUE(FD_ISSET(7, &set));
    EXPECT_FALSE(FD_ISSET(8, &set));
    // Removing the first entry closes the gap: 7 moves from index 1 to index 0, so the entries in
    // use stay together at the front.
    FD_CLR(5000, &set);
    ASSERT_EQ(set.fd_count, 1u);
    EXPECT_EQ(set.fd_array[0], 7u);
    // A full set takes no more.
    FD_ZERO(&set);
    // Offers five sockets more than fit. The first FD_SETSIZE are kept and the rest are dropped
    // without disturbing them, so FD_SETSIZE + 1 is not found.
    for (SOCKET s = 1; s <= FD_SETSIZE + 5; ++s)
        FD_SET(s, &set);
    EXPECT_EQ(set.fd_count, static_cast<UINT>(FD_SETSIZE));
    EXPECT_FALSE(FD_ISSET(FD_SETSIZE + 1, &set));
}

TEST_F(SocketTest, SelectRefusesWhatIsNoSocket) {
    SOCKET s = Open(SOCK_DGRAM);
    // Duplicating a descriptor and closing the copy gives a number that was valid a moment ago and
    // now names nothing open.
    const int unused = ::dup(static_cast<int>(s));
    ASSERT_GE(unused, 0);
    ::close(unused);  // a number that names nothing now
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    FD_SET(unused, &readable);
    timeval zero{0, 0};
    // One bad entry fails the whole call, even though the other socket in the set is good.
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &zero), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // Writable and exception sets: a fresh datagram socket can send and has no exception.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // The result counts ready entries over the sets together: one writable plus no exceptions
    // makes 1. A set that is not wanted may be null.
    EXPECT_EQ(select(0, nullptr, &writable, &failed, &zero), 1);
    EXPECT_TRUE(FD_ISSET(s, &writable));
    EXPECT_EQ(failed.fd_count, 0u);
}

TEST_F(SocketTest, ADatagramLongerThanTheBufferIsCutWithMessageSize) {
    SOCKET receiver = BoundUdp();
    SOCKET sender = BoundUdp();
    const sockaddr_in to = Bound(receiver);
    const auto* toAddress = reinterpret_cast<const sockaddr*>(&to);
    ASSERT_EQ(sendto(sender, "0123456789", 10, 0, toAddress, sizeof to), 10);
    // Queued before the first receive, so that the next read shows whether anything of the long
    // datagram was kept.
    ASSERT_EQ(sendto(sender, "abc", 3, 0, toAddress, sizeof to), 3);
    ASSERT_EQ(WaitReadable(receiver, 2000), 1);
    char buffer[4] = {};
    sockaddr_in from{};
    int fromLength = sizeof from;
    // Ten bytes meet a buffer of four. The call reports an error, yet the first four bytes and the
    // sender's address are still filled in, and a caller may use them.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                       &fromLength),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(from.sin_port, Bound(sender).sin_port);
    // The rest of the long datagram is gone; the next one comes whole.
    ASSERT_EQ(WaitReadable(receiver, 2000), 1);
    // Had the remaining "456789" been kept, this would return four bytes starting with "4" instead
    // of the three of "abc".
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // recv says the same of a long datagram.
    ASSERT_EQ(sendto(sender, "0123456789", 10, 0, toAddress, sizeof to), 10);
    ASSERT_EQ(WaitReadable(receiver, 2000), 1);
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
}

TEST_F(SocketTest, SendingToAddressZeroIsRefused) {
    SOCKET receiver = BoundUdp();
    SOCKET sender = BoundUdp();
    sockaddr_in to = Bound(receiver);
    // The receiver's real port stays in place, so only the address is wrong. Linux itself takes
    // address zero as the local host, so the refusal has to come before the system call.
    to.sin_addr.s_addr = INADDR_ANY;
    EXPECT_EQ(sendto(sender, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    EXPECT_EQ(WaitReadable(receiver, 200), 0) << "nothing reached the local host";
}

TEST(WsaCleanupTest, TheLastCleanupClosesEverySocket) {
    // A start-up left open elsewhere would keep the count above zero after both clean-ups here,
    // and the sockets would stay open.
    ASSERT_EQ(ZentWinsockStartupCount(), 0);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    // Start-ups are counted whatever version they ask for: two here, one left after the first
    // clean-up, none after the second, and only then are the sockets closed.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET udp = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKET tcp = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(udp, INVALID_SOCKET);
    ASSERT_NE(tcp, INVALID_SOCKET);
    ASSERT_EQ(WSACleanup(), 0);
    // Asks the system directly whether the descriptor is open, so the answer does not depend on
    // the library's own list of sockets.
    EXPECT_NE(::fcntl(static_cast<int>(udp), F_GETFD), -1) << "one start-up is still open";
    ASSERT_EQ(WSACleanup(), 0);
    for (SOCKET s : {udp, tcp}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(::fcntl(static_cast<int>(s), F_GETFD), -1) << "closed by the last clean-up";
        EXPECT_EQ(closesocket(s), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    }

    // After a new start-up an old handle closes nothing, even when its number has been
    // given to a file meanwhile.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // open takes the lowest free number, which may be one a closed socket had. The call must go by
    // the sockets the library has opened since start-up, not by whether the number is open, or it
    // would close somebody's file.
    EXPECT_EQ(closesocket(static_cast<SOCKET>(file)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_NE(::fcntl(file, F_GETFD), -1);
    ::close(file);
    EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace

namespace {

// A datagram that arrives a moment after the receive has begun, from another thread: a
// blocking receive gets it, a non-blocking one has already said would-block.
class LateDatagram {
  public:
    // The socket is opened before the thread starts because the thread reads sender_ and to_. The
    // address is copied into the object, so the caller's own need not outlive the call.
    explicit LateDatagram(sockaddr_in to) : to_(to) {
        sender_ = socket(AF_INET, SOCK_DGRAM, 0);
        thread_ = std::thread([this] {
            // Long enough for the caller to be inside its receive first, and far below the
            // five-second limit ReceiveWaits sets.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sendto(sender_, "late", 4, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
        });
    }
    ~LateDatagram() {
        // The join must come first: the thread may still be about to send on sender_, and
        // destroying a thread that was not joined ends the program. It also means the datagram has
        // been sent by the time the destructor returns.
        thread_.join();
        closesocket(sender_);
    }

  private:
    sockaddr_in to_;
    SOCKET sender_ = INVALID_SOCKET;
    std::thread thread_;
};

void SetNonBlocking(SOCKET s, bool on) {
    ULONG mode = on ? 1 : 0;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &mode), 0);
}

// Receives once with a datagram on its way: true when the receive waited for it.
bool ReceiveWaits(SOCKET s, sockaddr_in boundTo) {
    const DWORD limitMs = 5000;  // a socket that blocks wrongly fails instead of hanging
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs),
                         sizeof limitMs),
              0);
    // Lives until the function returns, and its destructor waits for the send. After a would-block
    // result the datagram is therefore left on its way to the socket, and the caller has to take
    // it.
    LateDatagram late(boundTo);
    char buffer[8];
    const int received = recv(s, buffer, sizeof buffer, 0);
    if (received == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        return false;
    }
    EXPECT_EQ(received, 4);
    return true;
}

// Non-blocking on: a receive says would-block at once; off again: a receive waits.
void ExpectTheModeToFollowFionbio(SOCKET s) {
    // Looks the address up itself because Bound is a protected member of SocketTest and out of
    // reach for a free function.
    const sockaddr_in to = [s] {
        sockaddr_in address{};
        int length = sizeof address;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
        return address;
    }();
    SetNonBlocking(s, true);
    EXPECT_FALSE(ReceiveWaits(s, to));
    char buffer[8];
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit{2, 0};
    // The datagram that the non-blocking receive did not wait for must be taken out first. Left in
    // the queue, it would satisfy the next receive at once, and that would look like waiting.
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &limit), 1);
    ASSERT_EQ(recv(s, buffer, sizeof buffer, 0), 4);  // the late datagram, taken
    SetNonBlocking(s, false);
    EXPECT_TRUE(ReceiveWaits(s, to));
}

}  // namespace

TEST_F(SocketTest, NonBlockingModeBelongsToTheSocketAndEndsWithIt) {
    // Opened directly and not through Open, because the test closes it itself and it must not be
    // in the list TearDown closes.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in local = Loopback();
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ExpectTheModeToFollowFionbio(s);

    // A socket that gets the number of a closed non-blocking one starts out blocking.
    SetNonBlocking(s, true);
    ASSERT_EQ(closesocket(s), 0);
    SOCKET reused = BoundUdp();
    // The system hands out the lowest free descriptor, so the number just closed is expected back.
    // With another number, a mode left over from the old socket could not show.
    ASSERT_EQ(reused, s) << "the descriptor number was not reused; nothing to show";
    EXPECT_TRUE(ReceiveWaits(reused, Bound(reused)));
}

TEST_F(SocketTest, NonBlockingModeHoldsOnSocketsOfAnyNumber) {
    zent_test::HighDescriptors descriptors(8300);
    if (descriptors.TooFew())
        GTEST_SKIP() << descriptors.Error();
    ASSERT_EQ(descriptors.Error(), "");
    SOCKET s = BoundUdp();
    EXPECT_GT(s, 8300u);
    // The same check as for a low number: switching the mode on and off must work however large
    // the handle is.
    ExpectTheModeToFollowFionbio(s);
}
