#include "platform/winsock/datagram_mode.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

// Descriptors below this number have their mode kept in the bit sets below (2 KB in all);
// a socket above it has its mode set on the descriptor instead.
constexpr int kKeptDescriptors = 8192;
constexpr std::size_t kWords = kKeptDescriptors / 64;

// Lock-free bit sets: a socket's bits change only through calls on that socket, and a
// closed descriptor's bits are cleared before its number can be handed out again.
std::atomic<std::uint64_t> g_datagram[kWords];
std::atomic<std::uint64_t> g_dontWait[kWords];

bool Kept(int fd) {
    return fd >= 0 && fd < kKeptDescriptors;
}

std::uint64_t Bit(int fd) {
    return std::uint64_t{1} << (fd % 64);
}

void Set(std::atomic<std::uint64_t>* bits, int fd, bool on) {
    if (on) {
        bits[fd / 64].fetch_or(Bit(fd), std::memory_order_release);
    } else {
        bits[fd / 64].fetch_and(~Bit(fd), std::memory_order_release);
    }
}

bool Test(const std::atomic<std::uint64_t>* bits, int fd) {
    return (bits[fd / 64].load(std::memory_order_acquire) & Bit(fd)) != 0;
}

}  // namespace

namespace zent_mode {

void Opened(int fd, bool datagram) {
    if (!Kept(fd)) {
        return;
    }
    Set(g_dontWait, fd, false);
    Set(g_datagram, fd, datagram);
}

void Closing(int fd) {
    if (!Kept(fd)) {
        return;
    }
    Set(g_dontWait, fd, false);
    Set(g_datagram, fd, false);
}

bool Keep(int fd, bool nonBlocking) {
    if (!Kept(fd)) {
        return false;
    }
    const bool kept = nonBlocking && Test(g_datagram, fd);
    Set(g_dontWait, fd, kept);
    return kept;
}

bool DontWait(int fd) {
    return Kept(fd) && Test(g_dontWait, fd);
}

}  // namespace zent_mode
