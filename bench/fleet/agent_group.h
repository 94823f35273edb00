// One agent process serving the same values on many loopback addresses (UDP port 161 on
// each), for the fleet benchmark: Net-SNMP snmpd, or snmpsimd. The process is stopped by
// its own id; a pidfile named after the first address lets a later run stop what a crashed
// run left behind.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/agent_process.h"

namespace fleetbench {

enum class AgentProgram { kSnmpd, kSnmpsimd };

class AgentGroup {
  public:
    AgentGroup() = default;
    AgentGroup(const AgentGroup&) = delete;
    AgentGroup& operator=(const AgentGroup&) = delete;
    ~AgentGroup() { Stop(); }

    // Starts the agent on every address, answering community "public" with `values`
    // (dotted names to octet-string values). Returns once the process runs; whether every
    // address answers is for the caller to wait for (see AwaitAnswers).
    bool Start(AgentProgram program, const std::vector<std::string>& addresses,
               const std::map<std::string, std::string>& values, std::string* error);
    bool Running() { return process_.Running(); }
    // The last lines of the agent's log, for a failure message.
    std::string LogTail() const;
    void Stop();

  private:
    bool StartSnmpsimd(const std::vector<std::string>& addresses,
                       const std::map<std::string, std::string>& values, std::string* error);
    bool StartSnmpd(const std::vector<std::string>& addresses,
                    const std::map<std::string, std::string>& values, std::string* error);
    bool Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& program, const std::string& firstAddress, std::string* error);

    zent_test::AgentProcess process_;
    std::string dir_;
};

// Sends SNMPv1 GETs of sysDescr to every address until each has answered once or
// `timeoutMs` passes; returns the addresses that never answered (empty: all did).
std::vector<std::string> AwaitAnswers(const std::vector<std::string>& addresses, int timeoutMs);

}  // namespace fleetbench
