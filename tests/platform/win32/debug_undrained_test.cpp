// The debugger output channel never holds up a tracing thread, even when nobody reads
// standard error.
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win32/debug.h"

namespace {

TEST(DebugUndrainedTest, FullStandardErrorPipeDropsTextInsteadOfBlocking) {
    ::unsetenv("ZENT_DEBUG_LOG");
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ASSERT_GE(savedStderr, 0);
    ASSERT_EQ(::dup2(pipeFds[1], STDERR_FILENO), STDERR_FILENO);

    // Far more than a pipe holds, from several calls, on a thread of its own.
    const std::string line(16 * 1024, 'x');
    auto tracing = std::async(std::launch::async, [&] {
        for (int i = 0; i < 64; ++i) {
            OutputDebugStringA(line.c_str());
        }
    });
    const bool finished = tracing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;

    // Drain whatever is in the pipe, so that a blocked writer of a faulty build can end.
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    char buf[65536];
    std::size_t received = 0;
    for (;;) {
        while (true) {
            ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            received += static_cast<std::size_t>(n);
        }
        if (tracing.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) {
            break;
        }
    }
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    EXPECT_TRUE(finished) << "the tracing thread waited for a reader";
    // What fitted arrived; the rest was dropped.
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 64 * line.size());
}

}  // namespace
