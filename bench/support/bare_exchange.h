// The least a client can do for one SNMP exchange on this machine: a datagram encoded once,
// then send, wait for readability, receive, on one socket, with nothing decoded or
// allocated. Its processor time is the kernel's own share of an exchange, which no library
// can go below; the benchmarks print it beside their targets.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchsupport {

// A request of `pduType` (SNMP_PDU_GET, SNMP_PDU_GETNEXT) for the names, with the
// community, encoded by our coder; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodeRequest(int pduType, const std::vector<std::string>& names,
                                        const char* community);

class BareExchange {
  public:
    // A UDP socket to address:161 (dotted text). Open() is false when it cannot be made.
    explicit BareExchange(const char* address);
    ~BareExchange();
    BareExchange(const BareExchange&) = delete;
    BareExchange& operator=(const BareExchange&) = delete;

    bool Open() const { return socket_ >= 0; }

    // Sends `datagram` and waits up to timeoutMs for any answer from the agent; true when
    // one came.
    bool Exchange(const std::vector<std::uint8_t>& datagram, int timeoutMs);

    // Exchanges the datagrams in order, each once the answer to the one before came; true
    // when every one was answered.
    bool ExchangeAll(const std::vector<std::vector<std::uint8_t>>& datagrams, int timeoutMs);

  private:
    int socket_ = -1;
    std::uint32_t address_ = 0;  // network order
};

// How a floor benchmark uses its socket.
enum class BareSocket {
    kKept,          // one socket for the whole benchmark
    kPerIteration,  // opened and closed by every iteration, as a session is
};

// The loop of a floor benchmark: every iteration sends `requests` in order to address:161,
// each once the answer to the one before came (within timeoutMs), and the thread's user and
// system time per iteration are reported. An empty or unencodable request list, a socket
// that cannot be opened or a missing answer fails the benchmark.
void RunBareExchanges(benchmark::State& state, const char* address,
                      const std::vector<std::vector<std::uint8_t>>& requests, int timeoutMs,
                      BareSocket socket);

}  // namespace benchsupport
