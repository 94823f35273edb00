// Net-SNMP snmptrapd as a real receiver of traps for the tests: listens on given UDP ports
// of one loopback address, accepts every community, and logs one line per trap:
//   TRAP|<agent address>|<enterprise>|<generic>|.<specific>|<time stamp>|<security>|<variables>
// with numeric OIDs and the variables separated by tabs.
#pragma once

#include <string>
#include <vector>

#include "tests/support/agent_process.h"

namespace zent_test {

class TrapReceiver {
  public:
    TrapReceiver() = default;
    TrapReceiver(const TrapReceiver&) = delete;
    TrapReceiver& operator=(const TrapReceiver&) = delete;
    ~TrapReceiver() { Stop(); }

    // Starts snmptrapd on address at each of `ports`; false with *error when it cannot run.
    bool Start(const std::string& address, const std::vector<int>& ports, std::string* error);
    void Stop();

    // The trap lines logged so far.
    std::vector<std::string> Traps() const;
    // Waits (up to timeoutMs) until `count` traps were logged.
    bool WaitForTraps(std::size_t count, int timeoutMs) const;

  private:
    std::string dir_;
    std::string log_;
    AgentProcess process_;
};

}  // namespace zent_test
