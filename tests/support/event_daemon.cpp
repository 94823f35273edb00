/*
 * Plays an event daemon for tests: it accepts a TCP connection, cuts the stream into messages with
 * a 20-byte header, records them and sends the replies a script returns, and it also records UDP
 * datagrams. Start opens the sockets and launches one thread on Run, which polls and calls
 * Consume; Stop ends it. Test threads share the connection, records and counters with that thread
 * under mutex_, and the WaitFor methods sleep on changed_ until it reports progress. A pipe
 * written by Wake interrupts the poll.
 */
#include "tests/support/event_daemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace zent_test {

namespace {

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Get32(const std::uint8_t* p) {
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would reach the sign bit
    // of int.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void Put16(WireBytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void Put32(WireBytes& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v >> 16));
    Put16(out, static_cast<std::uint16_t>(v));
}

// Writes the 20 bytes that Consume takes apart, high byte first: 4 + 6 * 2 + 4. bodyLength leaves
// out the header itself.
WireBytes Header(std::uint32_t bodyLength, std::uint16_t type, std::uint16_t sequence) {
    WireBytes out;
    Put32(out, bodyLength);
    Put16(out, type);
    Put16(out, 0);
    Put16(out, sequence);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, static_cast<std::uint32_t>(time(nullptr)));
    return out;
}

// Repeats until every byte is sent, as send may take only part. It can wait for as long as the
// peer doesn't read, and its callers hold mutex_ meanwhile. MSG_NOSIGNAL turns a vanished peer
// into an error return, where SIGPIPE would by default end the process.
bool WriteAll(int fd, const WireBytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Returns a descriptor the caller must close, or -1 with the reason in *why. Port 0 lets the
// kernel choose; LocalPort then finds out which.
int BoundSocket(int type, const std::string& address, std::uint16_t port, std::string* why) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) {
        *why = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *why = "event daemon cannot bind " + address + ":" + std::to_string(port) + ": " +
               std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t LocalPort(int fd) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

}  // namespace

// Offsets count from the end of the 20-byte header: U16(2) reads bytes 22 and 23 and needs 24 in
// all. A message too short gives 0, the same as a real zero.
std::uint16_t DaemonMessage::U16(std::size_t bodyOffset) const {
    return bytes.size() >= 20 + bodyOffset + 2 ? Get16(bytes.data() + 20 + bodyOffset) : 0;
}
std::uint32_t DaemonMessage::U32(std::size_t bodyOffset) const {
    return bytes.size() >= 20 + bodyOffset + 4 ? Get32(bytes.data() + 20 + bodyOffset) : 0;
}
// The whole field must be present or the result is empty. strnlen ends the text at the first zero
// byte, or at width when there is none.
std::string DaemonMessage::Text(std::size_t bodyOffset, std::size_t width) const {
    if (bytes.size() < 20 + bodyOffset + width)
        return {};
    const char* start = reinterpret_cast<const char*>(bytes.data() + 20 + bodyOffset);
    return std::string(start, strnlen(start, width));
}

WireBytes DaemonReply(std::uint16_t sequence, std::uint32_t status, std::uint32_t result,
                      std::uint32_t reason, std::uint32_t secondResult) {
    // The fields below add up to the declared body of 20: 4 + 2 + 2 + 4 + 4 + 4.
    WireBytes out = Header(20, 3, sequence);
    Put32(out, status);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, result);
    Put32(out, reason);
    Put32(out, secondResult);
    return out;
}

WireBytes DaemonEvent(const WireBytes& body, std::uint16_t type) {
    WireBytes out = Header(static_cast<std::uint32_t>(body.size()), type, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool EventDaemon::Start(const std::string& address, DaemonScript script, std::string* why,
                        std::uint16_t tcpPort, std::uint16_t udpPort, int receiveBuffer) {
    // Lets Start be called on a running daemon. Recorded messages, datagrams and counts carry on,
    // since neither Start nor Stop clears them.
    Stop();
    script_ = std::move(script);
    receiveBuffer_ = receiveBuffer;
    listenFd_ = BoundSocket(SOCK_STREAM, address, tcpPort, why);
    if (listenFd_ < 0)
        return false;
    if (receiveBuffer_ > 0) {
        // Set before listen so the accepted connection starts with a small window.
        setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    }
    if (::listen(listenFd_, 4) != 0) {
        *why = std::string("listen: ") + std::strerror(errno);
        Stop();
        return false;
    }
    udpFd_ = BoundSocket(SOCK_DGRAM, address, udpPort, why);
    if (udpFd_ < 0) {
        Stop();
        return false;
    }
    tcpPort_ = LocalPort(listenFd_);
    udpPort_ = LocalPort(udpFd_);
    if (pipe(wakePipe_) != 0) {
        *why = "pipe failed";
        Stop();
        return false;
    }
    // A previous Stop leaves this true, so it must be reset before the thread begins or Run would
    // return at once.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Joins before closing, so Run has finished with the descriptors when they go. It must not be
// called from the script, which runs on the thread being joined. Reply delays that Consume is
// still serving are waited out.
void EventDaemon::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        Wake();
        thread_.join();
    }
    for (int* fd : {&listenFd_, &udpFd_, &connFd_, &wakePipe_[0], &wakePipe_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void EventDaemon::Wake() {
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &byte, 1);
    }
}

// Without the wake, a poll already under way would keep the old descriptor set for up to 200 ms.
// While reading is off, unread data stays in the kernel and the peer's sends can stall.
void EventDaemon::SetReading(bool reading) {
    reading_ = reading;
    Wake();
}

void EventDaemon::SetForwardDatagrams(bool forward) {
    forward_ = forward;
}

bool EventDaemon::Write(const WireBytes& bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The lock keeps these bytes from mixing with a scripted reply or forwarded datagram sent by
    // the daemon thread.
    return connFd_ >= 0 && WriteAll(connFd_, bytes);
}

void EventDaemon::CloseConnection() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (connFd_ >= 0) {
        ::close(connFd_);
        connFd_ = -1;
    }
    Wake();
}

std::vector<DaemonMessage> EventDaemon::Messages() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_;
}
std::size_t EventDaemon::BytesReceived() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return bytesReceived_;
}
int EventDaemon::Connections() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return connections_;
}
std::vector<WireBytes> EventDaemon::Datagrams() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return datagrams_;
}

// count is a running total, not new arrivals, so the call returns at once if it has been reached.
// False means the time ran out.
bool EventDaemon::WaitForMessages(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return messages_.size() >= count; });
}
bool EventDaemon::WaitForBytes(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return bytesReceived_ >= count; });
}
bool EventDaemon::WaitForDatagrams(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return datagrams_.size() >= count; });
}

// Cuts whole messages off pending_, records them and runs the script for each.
// REQUIRES: called on the daemon thread.
void EventDaemon::Consume() {
    for (;;) {
        DaemonMessage message;
        int index = 0;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (pending_.size() < 20)
                return;
            // Widened before adding, so that with a 64-bit size_t a length near the 32-bit maximum
            // does not wrap. A body of 8 waits for 28 bytes.
            const std::size_t length = std::size_t{Get32(pending_.data())} + 20;
            if (pending_.size() < length)
                return;
            message.bytes.assign(pending_.begin(), pending_.begin() + length);
            pending_.erase(pending_.begin(), pending_.begin() + length);
            const std::uint8_t* h = message.bytes.data();
            message.bodyLength = Get32(h);
            message.type = Get16(h + 4);
            message.replyMode = Get16(h + 6);
            message.sequence = Get16(h + 8);
            message.registrationId = Get16(h + 10);
            message.supplied = Get16(h + 12);
            message.zero = Get16(h + 14);
            message.sendTime = Get32(h + 16);
            index = static_cast<int>(messages_.size());
            messages_.push_back(message);
        }
        changed_.notify_all();
        if (!script_)
            continue;
        // Called without mutex_, so the script may use Write or Messages, which lock it
        // themselves.
        for (const DaemonWrite& write : script_(message, index)) {
            if (write.delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(write.delayMs));
            }
            std::lock_guard<std::mutex> hold(mutex_);
            // Once the connection is gone, for instance after closeAfter, the remaining writes of
            // this reply are dropped.
            if (connFd_ < 0)
                break;
            WriteAll(connFd_, write.bytes);
            if (write.closeAfter) {
                ::close(connFd_);
                connFd_ = -1;
            }
        }
    }
}

void EventDaemon::Run() {
    std::uint8_t buffer[65536];
    while (!stop_) {
        pollfd fds[4];
        int count = 0;
        fds[count++] = {wakePipe_[0], POLLIN, 0};
        fds[count++] = {listenFd_, POLLIN, 0};
        fds[count++] = {udpFd_, POLLIN, 0};
        int conn;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            conn = connFd_;
        }
        const bool readConn = conn >= 0 && reading_;
        if (readConn)
            fds[count++] = {conn, POLLIN, 0};
        if (poll(fds, count, 200) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] ssize_t n = ::read(wakePipe_[0], drain, sizeof drain);
        }
        if (fds[1].revents & POLLIN) {
            const int accepted = ::accept(listenFd_, nullptr, nullptr);
            if (accepted >= 0) {
                const int on = 1;
                setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                std::lock_guard<std::mutex> hold(mutex_);
                // The newest connection wins. Clearing pending_ keeps half a message from the old
                // stream from being joined to the new one.
                if (connFd_ >= 0)
                    ::close(connFd_);
                connFd_ = accepted;
                pending_.clear();
                ++connections_;
            }
            changed_.notify_all();
        }
        if (fds[2].revents & POLLIN) {
            const ssize_t n = ::recv(udpFd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                WireBytes datagram(buffer, buffer + n);
                std::lock_guard<std::mutex> hold(mutex_);
                datagrams_.push_back(datagram);
                if (forward_ && connFd_ >= 0)
                    WriteAll(connFd_, DaemonEvent(datagram));
            }
            changed_.notify_all();
        }
        if (readConn && (fds[3].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::lock_guard<std::mutex> hold(mutex_);
                // connFd_ may have been replaced or closed since conn was copied, and a newer
                // connection must not be closed because the old one ended.
                if (connFd_ == conn) {
                    ::close(connFd_);
                    connFd_ = -1;
                }
            } else {
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    pending_.insert(pending_.end(), buffer, buffer + n);
                    bytesReceived_ += static_cast<std::size_t>(n);
                }
                changed_.notify_all();
                // Runs after the lock is released because Consume takes the same non-recursive
                // mutex.
                Consume();
            }
        }
    }
}

}  // namespace zent_test
