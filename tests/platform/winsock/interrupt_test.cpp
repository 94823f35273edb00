// Calls interrupted by a real signal are resumed instead of failing with WSAEINTR.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/winsock/winsock.h"

namespace {

// Lets a SIGALRM land in the middle of a blocking select or recvfrom and checks that the call
// still gives its normal result. The fixture zeroes the signal counter and binds one loopback
// socket; each test then creates an AlarmScope just before the call. The counter proves that the
// signal really came, since without it the tests would pass with no interruption at all.
std::atomic<int> g_signals{0};
void OnAlarm(int) {
    g_signals.fetch_add(1);
}

// Installs a SIGALRM handler without SA_RESTART, so blocking calls really see EINTR, and
// fires it once after `ms`.
class AlarmScope {
  public:
    explicit AlarmScope(long ms) {
        struct sigaction action {};
        action.sa_handler = &OnAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous_);
        itimerval timer{};
        // tv_usec must stay below one million, so whole seconds are split off: 1500 ms becomes 1 s
        // and 500000 us.
        timer.it_value.tv_sec = ms / 1000;
        timer.it_value.tv_usec = (ms % 1000) * 1000;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~AlarmScope() {
        itimerval off{};
        // The timer is stopped before the old handler returns, because a late SIGALRM under the
        // default action would end the process.
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

  private:
    struct sigaction previous_ {};
};

class InterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_signals = 0;
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        int length = sizeof address_;
        ASSERT_EQ(getsockname(socket_, reinterpret_cast<sockaddr*>(&address_), &length), 0);
    }
    void TearDown() override {
        closesocket(socket_);
        WSACleanup();
    }
    SOCKET socket_ = INVALID_SOCKET;
    sockaddr_in address_{};
};

TEST_F(InterruptTest, SelectResumesAfterASignalAndStillTimesOut) {
    AlarmScope alarm(20);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    // 200 ms, so the alarm at 20 ms falls well inside the wait.
    timeval limit{0, 200000};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &limit), 0);
    EXPECT_EQ(g_signals.load(), 1);
    EXPECT_FALSE(FD_ISSET(socket_, &readable));
}

TEST_F(InterruptTest, BlockingReceiveResumesAfterASignalAndGetsTheDatagram) {
    // The sender starts with the signal blocked, so it can only interrupt this thread.
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    // A new thread inherits its creator's signal mask, so the block must come before the thread
    // starts and the unblock after it.
    pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
    std::thread sender([this] {
        // Well after the alarm, so the receive is interrupted while there is still nothing to
        // read.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sendto(s, "late", 4, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        closesocket(s);
    });
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    AlarmScope alarm(20);
    char buffer[8] = {};
    const int received = recvfrom(socket_, buffer, sizeof buffer, 0, nullptr, nullptr);
    sender.join();
    EXPECT_EQ(received, 4);
    EXPECT_EQ(std::string(buffer, 4), "late");
    EXPECT_EQ(g_signals.load(), 1);
}

}  // namespace
