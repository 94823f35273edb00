// The shape of the SNMP engine's wait on the real clock: pump the thread's messages with
// PeekMessageA, then wait on a socket with select, until a time-out timer of the service
// fires or a quit request arrives (which the loop posts again for its caller).
#include <gtest/gtest.h>

#include "nms/timer/timer.h"
#include "nms/timer/timer_map.h"
#include "platform/win32/message.h"
#include "platform/win32/tick.h"
#include "platform/winsock/winsock.h"

namespace {

struct WaitState {
    int fired = 0;
    DWORD firedAt = 0;
};

LONG TimeoutCallback(HWND, UINT, LONG handle, DWORD tick, DWORD_PTR user) {
    auto* state = reinterpret_cast<WaitState*>(user);
    state->fired += 1;
    state->firedAt = tick;
    PostQuitMessage(5);
    return nms_timer_cancel(handle);
}

enum class WaitEnd { Readable, Quit, Error };

// Pumps messages, then selects on `s` for `sliceMs`, until the socket is readable or a
// WM_QUIT is seen (posted again before returning).
WaitEnd PumpAndWait(SOCKET s, long sliceMs) {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return WaitEnd::Quit;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval slice{0, sliceMs * 1000};
        const int ready = select(0, &readable, nullptr, nullptr, &slice);
        if (ready == SOCKET_ERROR) {
            return WaitEnd::Error;
        }
        if (ready > 0) {
            return WaitEnd::Readable;
        }
    }
}

class WaitLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(socket_, INVALID_SOCKET);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    void TearDown() override {
        nms_timer_stop_service();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        closesocket(socket_);
        WSACleanup();
    }
    SOCKET socket_ = INVALID_SOCKET;
};

TEST_F(WaitLoopTest, TimerCallbackEndsTheWaitThroughAQuitThatIsPostedAgain) {
    WaitState state;
    const DWORD start = GetTickCount();
    const LONG handle =
        nms_timer_create(nullptr, 0, 600, &TimeoutCallback, 0, reinterpret_cast<DWORD_PTR>(&state));
    ASSERT_NE(handle, 0);
    EXPECT_EQ(PumpAndWait(socket_, 50), WaitEnd::Quit);
    EXPECT_EQ(state.fired, 1);
    // Due at +600; the service ticks every 500 ms, so it fires at the +1000 tick.
    EXPECT_GE(state.firedAt - start, 600u);
    EXPECT_LT(state.firedAt - start, 10000u);
    // The quit request is still there for the caller's own loop.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(WaitLoopTest, ADatagramEndsTheWaitBeforeTheTimer) {
    WaitState state;
    const LONG handle = nms_timer_create(nullptr, 0, 60000, &TimeoutCallback, 0,
                                         reinterpret_cast<DWORD_PTR>(&state));
    sockaddr_in to{};
    int length = sizeof to;
    ASSERT_EQ(getsockname(socket_, reinterpret_cast<sockaddr*>(&to), &length), 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_EQ(sendto(sender, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    EXPECT_EQ(PumpAndWait(socket_, 50), WaitEnd::Readable);
    EXPECT_EQ(nms_timer_cancel(handle), 0);
    EXPECT_EQ(state.fired, 0);
    closesocket(sender);
}

}  // namespace
