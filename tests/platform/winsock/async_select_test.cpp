// WSAAsyncSelect: socket events reach a window through the message queue when the queue
// is read, once each until re-enabled.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/message.h"
#include "platform/winsock/winsock.h"

namespace {

// Drives WSAAsyncSelect over real loopback sockets and checks which notices a window gets. The
// fixture starts Winsock and creates a window whose procedure decodes each socket message into
// g_notices; the tests register sockets, cause traffic, pump the queue and then look at that list.
// Notices are recorded only when a message is dispatched, so a test must pump before it checks the
// list. The last test reads its message directly with GetMessageA and leaves the list alone.
constexpr UINT kSocketMessage = WM_USER + 40;

// One delivered socket message, unpacked: wParam carries the socket, and lParam carries both the
// event and its error code.
struct Notice {
    SOCKET socket;
    LONG event;
    int error;
};
std::vector<Notice> g_notices;

LRESULT CALLBACK SocketWndProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSocketMessage) {
        g_notices.push_back(
            {static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
    }
    return 0;
}

class AsyncSelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_notices.clear();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        window_ = ZentCreateWindow(&SocketWndProc);
    }
    void TearDown() override {
        // Sockets go first, while the window they may be registered with and the Winsock startup
        // both still exist. This also runs after a failed ASSERT, so tests need not close what
        // Open gave them.
        for (SOCKET s : sockets_) {
            closesocket(s);
        }
        DestroyWindow(window_);
        WSACleanup();
    }
    SOCKET Open(int type) {
        SOCKET s = socket(AF_INET, type, 0);
        sockets_.push_back(s);
        return s;
    }
    // The port stays 0, so the system picks a free one and tests cannot collide on a fixed number.
    // Address reads the chosen port back.
    SOCKET BoundTo(int type) {
        SOCKET s = Open(type);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        return s;
    }
    static sockaddr_in Address(SOCKET s) {
        sockaddr_in address{};
        int length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        return address;
    }
    // Reads the queue until `count` notices arrived or about two seconds passed.
    static void PumpFor(std::size_t count) {
        // 200 rounds of 10 ms make the two seconds. Running out of time is not reported, so
        // callers check the size themselves. The inner loop empties the queue, so more than
        // `count` notices can be there on return.
        for (int i = 0; i < 200 && g_notices.size() < count; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
            }
            if (g_notices.size() < count) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    // Does not wait for anything, which suits checks that no further notice is pending.
    static void PumpOnce() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }
    HWND window_ = nullptr;
    std::vector<SOCKET> sockets_;
};

TEST_F(AsyncSelectTest, DatagramReadNoticeComesOnceUntilTheNextReceive) {
    SOCKET receiver = BoundTo(SOCK_DGRAM);
    SOCKET sender = BoundTo(SOCK_DGRAM);
    ASSERT_EQ(WSAAsyncSelect(receiver, window_, kSocketMessage, FD_READ), 0);
    PumpOnce();
    EXPECT_TRUE(g_notices.empty());

    const sockaddr_in to = Address(receiver);
    for (const char* text : {"one", "two"}) {
        ASSERT_EQ(sendto(sender, text, 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
    }
    PumpFor(1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].socket, receiver);
    EXPECT_EQ(g_notices[0].event, FD_READ);
    EXPECT_EQ(g_notices[0].error, 0);
    PumpOnce();
    EXPECT_EQ(g_notices.size(), 1u);  // not again before a receive

    char buffer[8];
    // Receiving "one" re-enables the notice, and since "two" is still queued a second notice
    // follows. After the next receive the socket is empty, so the count stays at 2.
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 3);
    PumpFor(2);
    EXPECT_EQ(g_notices.size(), 2u);  // the second datagram still waits
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 3);
    PumpOnce();
    EXPECT_EQ(g_notices.size(), 2u);
    // The registration made the socket non-blocking.
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Zero asks for blocking mode, which is refused while the registration stands.
    ULONG blocking = 0;
    EXPECT_EQ(ioctlsocket(receiver, FIONBIO, &blocking), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(AsyncSelectTest, WriteNoticeComesOnceAndCancellingStopsNotices) {
    SOCKET s = BoundTo(SOCK_DGRAM);
    ASSERT_EQ(WSAAsyncSelect(s, window_, kSocketMessage, FD_READ | FD_WRITE), 0);
    // An idle datagram socket can be written to at once, so FD_WRITE comes without any traffic.
    // FD_READ stays silent because nothing has arrived.
    PumpFor(1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].event, FD_WRITE);
    PumpOnce();
    EXPECT_EQ(g_notices.size(), 1u);

    // An event mask of 0 cancels the registration. The datagram the socket then sends to itself
    // would otherwise have raised FD_READ.
    ASSERT_EQ(WSAAsyncSelect(s, window_, 0, 0), 0);
    const sockaddr_in self = Address(s);
    ASSERT_EQ(sendto(s, "x", 1, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self), 1);
    // Gives the datagram time to arrive, so that silence means cancelled and not merely too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PumpOnce();
    EXPECT_EQ(g_notices.size(), 1u);
}

TEST_F(AsyncSelectTest, StreamSocketsReportAcceptConnectReadAndClose) {
    SOCKET listener = BoundTo(SOCK_STREAM);
    ASSERT_EQ(listen(listener, 5), 0);
    ASSERT_EQ(WSAAsyncSelect(listener, window_, kSocketMessage, FD_ACCEPT), 0);
    SOCKET client = Open(SOCK_STREAM);
    // Registered before connect, so that the outcome of the connection is reported. The socket is
    // non-blocking from here on, which is why connect may return WSAEWOULDBLOCK as well as
    // success.
    ASSERT_EQ(WSAAsyncSelect(client, window_, kSocketMessage, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    const sockaddr_in server = Address(listener);
    const int connected =
        connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    if (connected == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    PumpFor(2);
    bool sawAccept = false;
    bool sawConnect = false;
    // The two notices may come in either order, so the list is searched instead of indexed.
    for (const auto& n : g_notices) {
        sawAccept = sawAccept || (n.socket == listener && n.event == FD_ACCEPT);
        sawConnect = sawConnect || (n.socket == client && n.event == FD_CONNECT && n.error == 0);
    }
    EXPECT_TRUE(sawAccept);
    EXPECT_TRUE(sawConnect);

    // This socket does not come from Open, so TearDown does not know it and the test closes it
    // itself.
    SOCKET accepted = accept(listener, nullptr, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    g_notices.clear();
    ASSERT_EQ(send(accepted, "data", 4, 0), 4);
    PumpFor(1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].event, FD_READ);
    char buffer[8];
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 4);

    closesocket(accepted);
    // The count includes the FD_READ from before, so FD_CLOSE is expected at index 1. The four
    // bytes were already received, so no other read notice comes in between.
    PumpFor(2);
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1].event, FD_CLOSE);
    PumpOnce();
    EXPECT_EQ(g_notices.size(), 2u);  // once
}

TEST_F(AsyncSelectTest, RegistrationNeedsALiveWindowAndASocket) {
    SOCKET s = BoundTo(SOCK_DGRAM);
    // Each call has just one bad argument, so each error code has a single possible cause.
    EXPECT_EQ(WSAAsyncSelect(s, reinterpret_cast<HWND>(0x999), kSocketMessage, FD_READ),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSAAsyncSelect(INVALID_SOCKET, window_, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(AsyncSelectTest, GetMessageWakesForASocketNotification) {
    SOCKET receiver = BoundTo(SOCK_DGRAM);
    ASSERT_EQ(WSAAsyncSelect(receiver, window_, kSocketMessage, FD_READ), 0);
    const sockaddr_in to = Address(receiver);
    std::thread sender([to] {
        // The delay lets the main thread block in GetMessageA first, so the datagram has to wake
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sendto(s, "wake", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        closesocket(s);
    });
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // Joined before the ASSERT, because a failed ASSERT returns at once and destroying a joinable
    // std::thread ends the process.
    sender.join();
    ASSERT_EQ(got, 1);
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, kSocketMessage);
    EXPECT_EQ(static_cast<SOCKET>(msg.wParam), receiver);
    EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_READ);
}

}  // namespace
