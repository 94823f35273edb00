// Slow agents for the fleet benchmark: SNMPv1 agents on many loopback addresses that
// answer every GET correctly, but only after a fixed delay.
//
// snmpsimd as packaged here has no delay module, and a delay inside its single request
// loop would hold up every other address it serves; so the slow servers are scripted.
// One thread serves all addresses: each request is answered when its delay is over,
// independently of the others, as a server busy with other work would.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fleetbench {

class DelayingResponder {
  public:
    DelayingResponder() = default;
    DelayingResponder(const DelayingResponder&) = delete;
    DelayingResponder& operator=(const DelayingResponder&) = delete;
    ~DelayingResponder() { Stop(); }

    // Binds UDP port 161 on every address and starts answering. `values` maps dotted
    // names to octet-string values; a GET of any other name is answered noSuchName.
    bool Start(const std::vector<std::string>& addresses, std::chrono::milliseconds delay,
               std::map<std::string, std::string> values, std::string* error);
    void Stop();

  private:
    void Run();

    std::vector<int> fds_;
    int stopPipe_[2] = {-1, -1};
    std::chrono::milliseconds delay_{0};
    std::map<std::string, std::string> values_;
    std::thread thread_;
};

}  // namespace fleetbench
