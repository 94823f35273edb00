// One snmpsimd process serving the same data on many loopback addresses (UDP port 161 on
// each), for the fleet benchmark. The process is stopped by its own id; a pidfile named
// after the first address lets a later run stop what a crashed run left behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/agent_process.h"

namespace fleetbench {

class SnmpsimGroup {
  public:
    SnmpsimGroup() = default;
    SnmpsimGroup(const SnmpsimGroup&) = delete;
    SnmpsimGroup& operator=(const SnmpsimGroup&) = delete;
    ~SnmpsimGroup() { Stop(); }

    // Starts snmpsimd on every address with `records` (the lines of a .snmprec file) as
    // the data for community "public". Returns once the process runs; whether every
    // address answers is for the caller to wait for (see AwaitAnswers).
    bool Start(const std::vector<std::string>& addresses, const std::string& records,
               std::string* error);
    bool Running() { return process_.Running(); }
    // The last lines of the agent's log, for a failure message.
    std::string LogTail() const;
    void Stop();

  private:
    zent_test::AgentProcess process_;
    std::string dir_;
};

// Sends SNMPv1 GETs of sysDescr to every address until each has answered once or
// `timeoutMs` passes; returns the addresses that never answered (empty: all did).
std::vector<std::string> AwaitAnswers(const std::vector<std::string>& addresses, int timeoutMs);

}  // namespace fleetbench
