#include "bench/support/bare_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace benchsupport {

BareExchange::BareExchange(const char* address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address, &parsed) != 1)
        return;
    address_ = parsed.s_addr;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
}

BareExchange::~BareExchange() {
    if (socket_ >= 0)
        ::close(socket_);
}

bool BareExchange::Exchange(const std::vector<std::uint8_t>& datagram, int timeoutMs) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(161);
    to.sin_addr.s_addr = address_;
    if (::sendto(socket_, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return false;
    pollfd readable{socket_, POLLIN, 0};
    if (::poll(&readable, 1, timeoutMs) != 1)
        return false;
    std::uint8_t answer[4096];
    return ::recv(socket_, answer, sizeof answer, 0) > 0;
}

}  // namespace benchsupport
