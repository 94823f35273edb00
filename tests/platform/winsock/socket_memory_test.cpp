// What socket() does when the list of open sockets cannot grow: the new descriptor is
// closed again and the call refused, rather than an allocation failure escaping a C entry
// point. This program replaces the global allocation functions so that a test can make
// them fail, which is why it is a program of its own.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/winsock/winsock.h"

namespace {

std::atomic<bool> g_refuseAllocations{false};

}  // namespace

void* operator new(std::size_t size) {
    if (g_refuseAllocations.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// Not inlined: the compiler would otherwise see free() given what operator new returned.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

// Descriptors the process holds, counted from /proc/self/fd (less the one reading it).
int OpenDescriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(listing);
    return count - 1;
}

TEST(SocketMemoryTest, ASocketTheOpenListCannotTakeIsClosedAndRefused) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    constexpr int kTries = 256;
    std::vector<SOCKET> opened;
    opened.reserve(kTries);  // no allocation of ours while they are refused
    const int before = OpenDescriptors();
    ASSERT_GT(before, 0);

    // The list grows now and then; with every allocation refused, the socket that needs it
    // is the one refused.
    int refusal = 0;
    g_refuseAllocations = true;
    for (int i = 0; i < kTries; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) {
            refusal = WSAGetLastError();
            break;
        }
        opened.push_back(s);
    }
    g_refuseAllocations = false;

    EXPECT_EQ(refusal, WSAENOBUFS);
    EXPECT_EQ(OpenDescriptors(), before + static_cast<int>(opened.size()))
        << "the refused socket's descriptor is closed again";
    for (SOCKET s : opened) {
        EXPECT_EQ(closesocket(s), 0);
    }
    // Once memory is back, sockets open as before.
    const SOCKET after = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(after, INVALID_SOCKET);
    EXPECT_EQ(closesocket(after), 0);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
