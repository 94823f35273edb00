// A scripted SNMP peer for what real agents will not do on demand: answers with another
// request id, answers from another address, tooBig or readOnly answers, truncated or
// garbage datagrams, silence.
//
// It binds address:161 (and, when asked, alternateAddress:161 for answers from a foreign
// address) and runs the script on its own thread for every datagram it receives. The
// script returns what to send back; an empty list is silence. Every received datagram is
// recorded, so a test can count the sends of the engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/udp_responder_ber.h"

namespace zent_test {

struct ResponderAction {
    std::vector<std::uint8_t> bytes;
    bool fromAlternate = false;  // send from alternateAddress:161 instead
};

// request: the parsed datagram (pduType 0 when it did not parse); index: 0 for the first
// datagram received, 1 for the second, ...
using ResponderScript =
    std::function<std::vector<ResponderAction>(const BerPacket& request, int index)>;

// A GetResponse to request with the same id and names; each value is the octet string
// "value of <dotted name>" unless the script changes it.
BerPacket ResponderAnswer(const BerPacket& request, std::int32_t errorStatus = 0,
                          std::int32_t errorIndex = 0);
ResponderAction ResponderSend(const BerPacket& packet, bool fromAlternate = false);

// The names a responder script is written in, for `using namespace zent_test::script;`.
namespace script {
using zent_test::BerPacket;
using zent_test::ResponderAction;
using zent_test::ResponderAnswer;
using zent_test::ResponderSend;
using Actions = std::vector<ResponderAction>;

// The plain answer: every name with its value, no error.
inline Actions Answer(const BerPacket& request) {
    return {ResponderSend(ResponderAnswer(request))};
}
}  // namespace script

class UdpResponder {
  public:
    UdpResponder() = default;
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;
    ~UdpResponder() { Stop(); }

    // On false *why says why; *denied is set when port 161 needs a privilege we lack.
    bool Start(const std::string& address, const std::string& alternateAddress,
               ResponderScript script, std::string* why, bool* denied);
    void Stop();

    struct Received {
        BerPacket packet;
        std::chrono::steady_clock::time_point at;
    };
    // Every request received, or the first `keepAtMost` of them (see KeepAtMost).
    std::vector<Received> Requests() const;
    // The number of requests received, kept or not.
    int RequestCount() const;
    // Keep at most `requests` received requests (the count goes on): a peer that serves a
    // flood of requests must not grow the test process it measures. Call before Start.
    void KeepAtMost(std::size_t requests) { keepAtMost_ = requests; }

  private:
    void Run();

    int fd_ = -1;
    int alternateFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    ResponderScript script_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    std::size_t keepAtMost_ = static_cast<std::size_t>(-1);
    int count_ = 0;
};

}  // namespace zent_test
