// A scripted event daemon for the event client's tests: a real TCP listener and a real UDP
// socket on a loopback address, speaking the daemon's framed records (a 20-byte header,
// big-endian, whose first field is the body length).
//
// Every whole message the client sends is recorded and handed to the script, which answers
// with writes: bytes, an optional pause before them, and whether to close the connection
// afterwards. The test thread can also write or close at any moment, stop reading (so the
// client's sends fill the connection's window), and have datagrams that arrive on the UDP
// socket forwarded to the client as event messages (a header and the datagram), the way
// the console's daemon forwards traps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zent_test {

using WireBytes = std::vector<std::uint8_t>;

// One message received from the client; header fields read from the wire.
struct DaemonMessage {
    std::uint32_t bodyLength = 0;
    std::uint16_t type = 0;
    std::uint16_t replyMode = 0;
    std::uint16_t sequence = 0;
    std::uint16_t registrationId = 0;
    std::uint16_t supplied = 0;
    std::uint16_t zero = 0;
    std::uint32_t sendTime = 0;
    WireBytes bytes;  // the whole message as it came

    std::uint16_t U16(std::size_t bodyOffset) const;
    std::uint32_t U32(std::size_t bodyOffset) const;
    std::string Text(std::size_t bodyOffset, std::size_t width) const;
};

struct DaemonWrite {
    WireBytes bytes;
    int delayMs = 0;          // pause before writing
    bool closeAfter = false;  // close the connection after writing
};

using DaemonScript =
    std::function<std::vector<DaemonWrite>(const DaemonMessage& message, int index)>;

// A reply message (type 3) to `sequence`: 40 bytes on the wire.
WireBytes DaemonReply(std::uint16_t sequence, std::uint32_t status, std::uint32_t result,
                      std::uint32_t reason = 0, std::uint32_t secondResult = 0);
// An event message: a header announcing body.size() bytes, then the body.
WireBytes DaemonEvent(const WireBytes& body, std::uint16_t type = 4);

class EventDaemon {
  public:
    EventDaemon() = default;
    EventDaemon(const EventDaemon&) = delete;
    EventDaemon& operator=(const EventDaemon&) = delete;
    ~EventDaemon() { Stop(); }

    // Listens on address:tcpPort (0: any free port) and binds address:udpPort likewise.
    // receiveBuffer > 0 shrinks the accepted connection's receive buffer.
    bool Start(const std::string& address, DaemonScript script, std::string* why,
               std::uint16_t tcpPort = 0, std::uint16_t udpPort = 0, int receiveBuffer = 0);
    void Stop();

    std::uint16_t TcpPort() const { return tcpPort_; }
    std::uint16_t UdpPort() const { return udpPort_; }

    // Stops or resumes reading the connection.
    void SetReading(bool reading);
    // Forwards every UDP datagram to the connected client as an event message.
    void SetForwardDatagrams(bool forward);

    // Writes to the current connection from the calling thread; false without one.
    bool Write(const WireBytes& bytes);
    void CloseConnection();

    std::vector<DaemonMessage> Messages() const;
    std::size_t BytesReceived() const;
    int Connections() const;
    std::vector<WireBytes> Datagrams() const;
    // Waits (up to timeoutMs) until `count` messages have come.
    bool WaitForMessages(std::size_t count, int timeoutMs) const;
    bool WaitForBytes(std::size_t count, int timeoutMs) const;
    bool WaitForDatagrams(std::size_t count, int timeoutMs) const;

  private:
    void Run();
    void Consume();
    void Wake();

    int listenFd_ = -1;
    int udpFd_ = -1;
    int connFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int receiveBuffer_ = 0;
    std::uint16_t tcpPort_ = 0;
    std::uint16_t udpPort_ = 0;
    std::atomic<bool> reading_{true};
    std::atomic<bool> forward_{false};
    std::atomic<bool> stop_{false};
    DaemonScript script_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    WireBytes pending_;
    std::vector<DaemonMessage> messages_;
    std::vector<WireBytes> datagrams_;
    std::size_t bytesReceived_ = 0;
    int connections_ = 0;
};

}  // namespace zent_test
