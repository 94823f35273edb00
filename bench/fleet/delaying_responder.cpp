/*
 * Answers SNMP GETs on many UDP sockets from one thread, holding each reply back for a fixed
 * delay. Start binds the sockets, opens a pipe and launches the thread; Run builds each answer on
 * arrival, queues it with a due time and sends whatever has fallen due. Stop wakes the thread
 * through the pipe and joins it before closing descriptors. The sockets, delay and values change
 * only while no thread runs, so they are shared without a lock.
 */
#include "bench/fleet/delaying_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <queue>

#include "tests/support/udp_responder_ber.h"

namespace fleetbench {

namespace {

constexpr std::int32_t kNoSuchName = 2;

struct PendingReply {
    std::chrono::steady_clock::time_point due;
    int fd;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
    // With std::greater this puts the earliest due reply on top of the queue, which Run relies on
    // for its wait.
    bool operator>(const PendingReply& other) const { return due > other.due; }
};

}  // namespace

bool DelayingResponder::Start(const std::vector<std::string>& addresses,
                              std::chrono::milliseconds delay,
                              std::map<std::string, std::string> values, std::string* error) {
    Stop();
    delay_ = delay;
    values_ = std::move(values);
    for (const std::string& address : addresses) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            *error = std::string("cannot create a UDP socket: ") + std::strerror(errno);
            Stop();
            return false;
        }
        // Stored before bind, so that Stop also closes this socket when bind fails.
        fds_.push_back(fd);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(161);
        inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            *error = "cannot bind " + address + ":161: " + std::strerror(errno);
            Stop();
            return false;
        }
    }
    if (pipe(stopPipe_) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    // Launched last, because Run copies the descriptors into its poll set just once.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DelayingResponder::Stop() {
    // Not joinable after a failed Start or an earlier Stop; then only descriptors are left to
    // close.
    if (thread_.joinable()) {
        const char stop = 1;
        while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int fd : fds_)
        close(fd);
    fds_.clear();
    for (int& end : stopPipe_) {
        if (end >= 0)
            close(end);
        // Marks the end as closed, so a repeated Stop does not close a reused descriptor number.
        end = -1;
    }
}

void DelayingResponder::Run() {
    std::vector<pollfd> polled;
    // The stop pipe holds index 0; the sockets follow from 1.
    polled.push_back({stopPipe_[0], POLLIN, 0});
    for (int fd : fds_)
        polled.push_back({fd, POLLIN, 0});
    std::priority_queue<PendingReply, std::vector<PendingReply>, std::greater<>> pending;
    for (;;) {
        int waitMs = -1;
        if (!pending.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                pending.top().due - std::chrono::steady_clock::now());
            // The cast truncates, so 2.7 ms left gives 2 and the added 1 keeps poll from waking
            // early. Below 1 ms the wait is 0 and the loop spins until the reply is due.
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
        }
        const int ready = poll(polled.data(), polled.size(), waitMs);
        if (ready < 0 && errno != EINTR)
            return;
        // Replies still queued are dropped on stop.
        if (ready > 0 && (polled[0].revents & POLLIN) != 0)
            return;
        // After an interrupted poll the revents may be stale, and recvfrom on these blocking
        // sockets could hang, hence the test of ready. Each pass reads one datagram per socket;
        // poll reports any others again.
        for (std::size_t i = 1; ready > 0 && i < polled.size(); ++i) {
            if ((polled[i].revents & POLLIN) == 0)
                continue;
            std::uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(polled[i].fd, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            zent_test::BerPacket request;
            if (n <= 0 || !zent_test::BerParse(buffer, static_cast<std::size_t>(n), &request) ||
                request.pduType != 0xA0) {
                continue;
            }
            zent_test::BerPacket reply = request;
            reply.pduType = 0xA2;
            for (std::size_t v = 0; v < reply.vars.size(); ++v) {
                const auto found = values_.find(zent_test::BerOidText(reply.vars[v].name));
                if (found == values_.end()) {
                    // An SNMPv1 error answer carries the request's bindings unchanged.
                    reply.vars = request.vars;
                    reply.errorStatus = kNoSuchName;
                    // SNMP counts bindings from 1: an unknown name in the second binding (v = 1)
                    // gives index 2.
                    reply.errorIndex = static_cast<std::int32_t>(v + 1);
                    break;
                }
                reply.vars[v] = zent_test::BerOctets(reply.vars[v].name, found->second);
            }
            pending.push({std::chrono::steady_clock::now() + delay_, polled[i].fd, from,
                          zent_test::BerEncode(reply)});
        }
        const auto now = std::chrono::steady_clock::now();
        while (!pending.empty() && pending.top().due <= now) {
            // A reference into the queue, so the pop must come after the send.
            const PendingReply& reply = pending.top();
            sendto(reply.fd, reply.bytes.data(), reply.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&reply.to), sizeof reply.to);
            pending.pop();
        }
    }
}

}  // namespace fleetbench
