/*
 * Sends ready-made datagrams to UDP port 161, one at a time, and takes the arrival of a datagram
 * as the answer without looking inside it. RunBareExchanges checks the requests first, opens the
 * kept socket if there is one, and only then reads the thread's processor time and enters the
 * loop. The difference is reported at the end, so what happens before that reading stays out of
 * the figures.
 */
#include "bench/support/bare_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "bench/support/thread_cpu.h"

namespace benchsupport {

BareExchange::BareExchange(const char* address) {
    in_addr parsed{};
    // An address that does not parse leaves socket_ at -1, which is what Open() reports.
    if (inet_pton(AF_INET, address, &parsed) != 1)
        return;
    address_ = parsed.s_addr;
    // Non-blocking, so that the wait is poll's alone: if the datagram is gone by the time of recv,
    // recv fails instead of hanging.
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
    // Zero is a timeout and -1 an error, a signal's interruption included; both count as no
    // answer.
    if (::poll(&readable, 1, timeoutMs) != 1)
        return false;
    // A longer answer is cut to 4096 bytes, which does not matter as only its arrival counts.
    std::uint8_t answer[4096];
    return ::recv(socket_, answer, sizeof answer, 0) > 0;
}

bool BareExchange::ExchangeAll(const std::vector<std::vector<std::uint8_t>>& datagrams,
                               int timeoutMs) {
    for (const std::vector<std::uint8_t>& datagram : datagrams) {
        // The timeout holds for each datagram, not the list: three datagrams at 100 ms may take up
        // to 300 ms.
        if (!Exchange(datagram, timeoutMs))
            return false;
    }
    return true;
}

void RunBareExchanges(benchmark::State& state, const char* address,
                      const std::vector<std::vector<std::uint8_t>>& requests, int timeoutMs,
                      BareSocket socket) {
    for (const std::vector<std::uint8_t>& request : requests) {
        if (request.empty()) {
            state.SkipWithError("cannot encode a request");
            return;
        }
    }
    if (requests.empty()) {
        state.SkipWithError("no request to send");
        return;
    }
    std::unique_ptr<BareExchange> kept;
    if (socket == BareSocket::kKept) {
        kept = std::make_unique<BareExchange>(address);
        if (!kept->Open()) {
            state.SkipWithError("cannot open a socket");
            return;
        }
    }
    const ThreadCpu cpu = thread_cpu_now();
    for (auto _ : state) {
        // Destroyed at the end of the iteration, so closing the socket is measured along with
        // opening it.
        std::unique_ptr<BareExchange> fresh;
        BareExchange* exchange = kept.get();
        if (exchange == nullptr) {
            fresh = std::make_unique<BareExchange>(address);
            exchange = fresh.get();
        }
        if (!exchange->Open() || !exchange->ExchangeAll(requests, timeoutMs)) {
            state.SkipWithError("no answer");
            // The benchmark library requires the loop to be left once SkipWithError was called
            // inside it.
            break;
        }
    }
    report_thread_cpu(state, cpu);
}

}  // namespace benchsupport
