/*
 * Answers UDP requests on port 161 from a background thread: each datagram is parsed, counted and
 * passed to a script, whose packets go back to the sender from the main or the alternate socket.
 * Start opens the sockets and a pipe before the thread begins; Stop wakes the thread through the
 * pipe and joins it before closing them. The mutex guards the count and the stored requests, which
 * other threads may read meanwhile.
 */
#include "tests/support/udp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zent_test {

namespace {

int BindUdp(const std::string& address, std::string* why, bool* denied) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        *why = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(161);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // Saved at once, because building the message or closing the socket may change errno.
        int err = errno;
        *denied = err == EACCES || err == EPERM;
        *why = "scripted responder cannot bind " + address + ":161: " + std::strerror(err);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

BerPacket ResponderAnswer(const BerPacket& request, std::int32_t errorStatus,
                          std::int32_t errorIndex) {
    BerPacket answer = request;
    answer.pduType = 0xA2;
    answer.errorStatus = errorStatus;
    answer.errorIndex = errorIndex;
    for (BerVarBind& bind : answer.vars) {
        // A request of PDU type 0xA3 gets back the values it carried; other types get a text made
        // from each variable's name.
        if (request.pduType != 0xA3)
            bind = BerOctets(bind.name, "value of " + BerOidText(bind.name));
    }
    return answer;
}

ResponderAction ResponderSend(const BerPacket& packet, bool fromAlternate) {
    return ResponderAction{BerEncode(packet), fromAlternate};
}

bool UdpResponder::Start(const std::string& address, const std::string& alternateAddress,
                         ResponderScript script, std::string* why, bool* denied) {
    Stop();
    *denied = false;
    fd_ = BindUdp(address, why, denied);
    if (fd_ < 0)
        return false;
    if (!alternateAddress.empty()) {
        alternateFd_ = BindUdp(alternateAddress, why, denied);
        if (alternateFd_ < 0) {
            // No thread runs yet, so this only closes what was opened and resets the descriptors
            // to -1.
            Stop();
            return false;
        }
    }
    if (pipe(stopPipe_) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    // This must come before the thread starts, since Run() reads script_ without the lock.
    script_ = std::move(script);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void UdpResponder::Stop() {
    if (thread_.joinable()) {
        char byte = 1;
        // Run() polls without a timeout, so without this byte the join could wait forever.
        ssize_t ignored = write(stopPipe_[1], &byte, 1);
        (void)ignored;
        thread_.join();
    }
    // Closing only after the join keeps the thread from using a closed or reused number; the -1
    // lets Stop() be called again.
    for (int* fd : {&fd_, &alternateFd_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void UdpResponder::Run() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // A UDP datagram over IPv4 carries at most 65507 bytes, so none is cut.
        std::uint8_t buf[65536];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0)
            continue;
        BerPacket request;
        // A datagram that does not parse still takes an index and reaches the script, marked by
        // type 0.
        if (!BerParse(buf, static_cast<std::size_t>(n), &request))
            request.pduType = 0;
        int index;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The count goes on when the store is full: with keepAtMost_ at 2, three requests get
            // indexes 0, 1 and 2, RequestCount() gives 3 and Requests() returns two.
            index = count_++;
            if (received_.size() < keepAtMost_) {
                received_.push_back({request, std::chrono::steady_clock::now()});
            }
        }
        // The lock is released by now, so the script may itself call Requests() or RequestCount()
        // without a deadlock.
        for (const ResponderAction& action : script_(request, index)) {
            int fd = action.fromAlternate ? alternateFd_ : fd_;
            // An action for the alternate socket is dropped when Start() was given no alternate
            // address.
            if (fd < 0)
                continue;
            sendto(fd, action.bytes.data(), action.bytes.size(), 0,
                   reinterpret_cast<sockaddr*>(&from), fromLen);
        }
    }
}

std::vector<UdpResponder::Received> UdpResponder::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int UdpResponder::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

}  // namespace zent_test
