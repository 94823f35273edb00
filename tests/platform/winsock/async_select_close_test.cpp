// A WSAAsyncSelect registration belongs to its socket: closing the socket on any thread
// ends it, so a descriptor number reused by another socket never brings that socket's
// events to the window that registered the closed one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/message.h"
#include "platform/winsock/winsock.h"

namespace {

constexpr UINT kSocketMessage = WM_USER + 41;
std::vector<LPARAM> g_events;

LRESULT CALLBACK RecordingWndProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == kSocketMessage) {
        g_events.push_back(lParam);
    }
    return 0;
}

SOCKET BoundDatagramSocket() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    return s;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

TEST(AsyncSelectCloseTest, ClosingOnAnotherThreadEndsTheRegistration) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    g_events.clear();
    HWND window = ZentCreateWindow(&RecordingWndProc);
    const SOCKET registered = BoundDatagramSocket();
    ASSERT_EQ(WSAAsyncSelect(registered, window, kSocketMessage, FD_READ), 0);

    // Another thread closes the socket and opens one that gets the same number.
    SOCKET reused = INVALID_SOCKET;
    std::thread([&] {
        closesocket(registered);
        reused = BoundDatagramSocket();
    }).join();
    ASSERT_EQ(reused, registered) << "the descriptor number was not reused; nothing to show";

    const SOCKET sender = BoundDatagramSocket();
    sockaddr_in to{};
    int length = sizeof to;
    ASSERT_EQ(getsockname(reused, reinterpret_cast<sockaddr*>(&to), &length), 0);
    ASSERT_EQ(sendto(sender, "data", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 5; ++i) {
        Pump();
    }
    EXPECT_TRUE(g_events.empty()) << "the closed socket's window heard the new socket";

    // The new socket is untouched: blocking, with its datagram still there.
    char buffer[8];
    EXPECT_EQ(recv(reused, buffer, sizeof buffer, 0), 4);
    ULONG blocking = 0;
    EXPECT_EQ(ioctlsocket(reused, FIONBIO, &blocking), 0);

    closesocket(reused);
    closesocket(sender);
    DestroyWindow(window);
    WSACleanup();
}

}  // namespace
