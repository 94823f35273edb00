// Start-up negotiation, the start-up count, and the errno to WinSock number mapping.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/win32/module.h"
#include "platform/winsock/winsock.h"
#include "platform/winsock/winsock_internal.h"

namespace {

// Exercises the WinSock layer through its public calls: which version a start-up grants, how calls
// fail while no start-up is in force, how errno values become WinSock numbers, and whether the
// module's gethostname agrees with the direct one. The start-up count is shared between tests, so
// a test that starts up must also take back what it was granted; the second test relies on finding
// the count at zero. The last error, by contrast, belongs to the calling thread and is read right
// after the call that set it.
TEST(WsaStartupTest, GrantsTheLowerOfRequestedAndHighestAndRefusesTooOld) {
    struct Case {
        BYTE major, minor;
        int result;
        WORD granted;
    } cases[] = {
        {1, 0, 0, MAKEWORD(1, 0)},     {1, 1, 0, MAKEWORD(1, 1)},     {2, 0, 0, MAKEWORD(2, 0)},
        {2, 2, 0, MAKEWORD(2, 2)},     {2, 5, 0, MAKEWORD(2, 2)},     {3, 0, 0, MAKEWORD(2, 2)},
        {0, 0, WSAVERNOTSUPPORTED, 0}, {0, 9, WSAVERNOTSUPPORTED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
        // Taken afresh for each case, so the checks below measure the change made by one start-up
        // and not an absolute count.
        const int before = ZentWinsockStartupCount();
        WSADATA data;
        EXPECT_EQ(WSAStartup(MAKEWORD(c.major, c.minor), &data), c.result);
        // Checked for refused requests too: a request for 0.9 fails, yet the caller still learns
        // that 2.2 is the highest version on offer.
        EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, c.granted);
            EXPECT_EQ(ZentWinsockStartupCount(), before + 1);
            EXPECT_EQ(WSACleanup(), 0);
        }
        // Holds on both paths: a granted start-up was undone above, and a refused one must not be
        // counted, since its caller owes no WSACleanup.
        EXPECT_EQ(ZentWinsockStartupCount(), before);
    }
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
}

TEST(WsaStartupTest, CallsNeedAStartupAndEachStartupIsTakenBackOnce) {
    ASSERT_EQ(ZentWinsockStartupCount(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(ZentWinsockStartupCount(), 2);
    // Takes the count from 2 to 1, so the socket call that follows must still work.
    EXPECT_EQ(WSACleanup(), 0);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);  // one start-up is still in force
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // The third cleanup has no start-up left to undo; it must fail and leave the count at 0, not
    // take it to -1.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(ZentWinsockStartupCount(), 0);
}

TEST(WsaErrorTest, ErrnoValuesMapToTheirWinsockNumbers) {
    struct Case {
        int error;
        int wsa;
    } cases[] = {
        {0, 0},
        {EINTR, WSAEINTR},
        {EACCES, WSAEACCES},
        {EFAULT, WSAEFAULT},
        {EINVAL, WSAEINVAL},
        {EMFILE, WSAEMFILE},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS},
        {ENOTSOCK, WSAENOTSOCK},
        {EBADF, WSAENOTSOCK},
        {EMSGSIZE, WSAEMSGSIZE},
        {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ENETDOWN, WSAENETDOWN},
        {ENETUNREACH, WSAENETUNREACH},
        {ENETRESET, WSAENETRESET},
        {ECONNABORTED, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ENOBUFS, WSAENOBUFS},
        {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {EAFNOSUPPORT, WSAEAFNOSUPPORT},
        {ENOENT, WSASYSCALLFAILURE},
    };
    // The mapping is not one to one: EBADF shares WSAENOTSOCK with ENOTSOCK, and EPIPE shares
    // WSAECONNRESET with ECONNRESET. ENOENT shows what an errno without a socket meaning becomes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ZentWsaErrorFromErrno(c.error), c.wsa);
    }
    // The numbers themselves are the platform's.
    EXPECT_EQ(WSAEINTR, 10004);
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    EXPECT_EQ(WSAEADDRINUSE, 10048);
    EXPECT_EQ(WSAEHOSTUNREACH, 10065);
    EXPECT_EQ(WSAVERNOTSUPPORTED, 10092);
    EXPECT_EQ(WSANOTINITIALISED, 10093);
}

TEST(WsaErrorTest, LastErrorIsPerThread) {
    WSASetLastError(WSAEINTR);
    // Starts at -1 so that the 0 expected below can only have come from the new thread's own call.
    int other = -1;
    std::thread([&] { other = WSAGetLastError(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
}

TEST(Wsock32ModuleTest, GethostnameLoadsByNameWithThePlatformSignature) {
    HMODULE module = LoadLibraryA("WSOCK32.DLL");
    ASSERT_NE(module, nullptr);
    FARPROC proc = GetProcAddress(module, "gethostname");
    ASSERT_NE(proc, nullptr);
    using GetHostName = int (*)(char*, int);
    auto call = reinterpret_cast<GetHostName>(reinterpret_cast<void*>(proc));
    char viaModule[64] = {};
    char direct[64] = {};
    ASSERT_EQ(call(viaModule, sizeof viaModule), 0);
    ASSERT_EQ(gethostname(direct, sizeof direct), 0);
    EXPECT_STREQ(viaModule, direct);
    // Two empty strings would also compare equal, so the name must have some length.
    EXPECT_GT(std::strlen(direct), 0u);
    // A buffer too small for the name and its NUL is refused, not overrun.
    char tiny[1] = {'x'};
    // One byte holds only the NUL, so any name of the length proved above cannot fit.
    EXPECT_EQ(call(tiny, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(GetProcAddress(module, "no_such_proc"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
