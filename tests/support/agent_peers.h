// Real SNMP agents on loopback for the tests: snmpsimd serving .snmprec data files, and
// Net-SNMP snmpd with a generated configuration. Each agent owns one loopback address on
// UDP port 161 (the request engine always asks port 161), so two executables that run at
// the same time must use different addresses.
//
// Address plan (one block per test executable, so CTest may run them in parallel):
//   127.0.0.2 - 127.0.0.9    snmpengine
//   127.0.0.1                the TESSA probe suite: an agent on the machine's usual
//                            address that a probe of an unresolvable name must not reach
//   127.0.0.10 - 127.0.0.14  the TESSA probe suites (plugins/gtypetessa)
//   127.0.0.15 - 127.0.0.19  the ORVIK probe suites (plugins/gtypeorvik)
//   127.0.0.20 - 127.0.0.24  host manager and query suites (snmplib/host, snmplib/query);
//                            127.0.0.22 and .23 serve zentctl probe (tools/zentctl)
//   127.0.0.25 - 127.0.0.29  table reader and transaction suites (snmplib/query)
//   127.0.0.40 - 127.0.0.44  the probe benchmark (bench/probe)
//   127.0.0.45 - 127.0.0.49  the table walk benchmark (bench/orvik)
//   127.0.0.50 - 127.0.0.54  zentctl probe over many hosts (tools/zentctl): snmpsimd on .50,
//                            nothing on .51 (a silent host); concurrent probes in one
//                            process: snmpsimd on .53, nothing on .54
//   127.0.0.60 - 127.0.0.64  zentctl record (tools/zentctl): snmpd on .60, snmpsimd replays on
//                            .61 and .63, a scripted agent on .62, nothing on .64
//   127.0.0.65 - 127.0.0.69  zentctl check (tools/zentctl): snmpsimd with the recordings on .65
//   127.0.0.85 - 127.0.0.89  zentctl servers and discover (tools/zentctl): snmpsimd on .85,
//                            nothing on .86, snmpsimd started and stopped by the tests on .87
//   127.0.0.30 - 127.0.0.39  event client and traps: the scripted event daemon (TCP and UDP
//                            on ports of the system's choice) on .30, nothing on .31 (a
//                            refused connection), snmptrapd on .32 (UDP 162), snmpd on .33,
//                            snmptrapd on .34 (UDP 10162), the event benchmark's daemon on .35
//   127.1.0.0/16             the fleet benchmark (bench/fleet): its many agents, 127.1.0.1 and up
//   127.2.0.1                the recording benchmark (bench/record): its synthetic agent
//   127.2.0.2                the walk benchmark (bench/record): snmpsimd with a real recording
//   127.0.0.70 - 127.0.0.71  the Windows suites under wine (tests/windows, started by its
//                            CTest fixture): snmpsimd on .70, nothing on .71
// Inside a block: snmpsimd first, then snmpd, then scripted responders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/agent_process.h"

namespace zent_test {

// True when the environment variable CI is "true": peers are then mandatory.
bool AgentRunningInCi();

// Whether UDP port 161 can be bound on address; on false *why says plainly why not
// (no privilege, address in use, ...). *denied is set when the reason is a missing
// privilege, the one case in which a local run may skip instead of failing.
bool AgentPortAvailable(const std::string& address, std::string* why, bool* denied);

// When running as root, hands snmpsimd's cache directory to nobody and adds the options
// that make snmpsimd run as nobody:nogroup. On failure says
// why in *error.
bool SnmpsimDropsPrivileges(const std::string& cache, std::vector<std::string>* argv,
                            std::string* error);

// Sends an SNMPv1 GET of oid with community to address:161 until any answer comes or
// timeoutMs passes.
bool AgentAnswers(const std::string& address, const std::string& community, const std::string& oid,
                  int timeoutMs);

// One running agent. Stop() (or destruction) ends the process by its pid and removes its
// temporary directory.
class Agent {
  public:
    virtual ~Agent();
    const std::string& address() const { return address_; }
    void Stop();

  protected:
    bool Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& program, const std::string& community, std::string* error);

    std::string address_;
    std::string dir_;
    AgentProcess process_;
};

// A data file of tests/fixtures/snmp/ by name (expands where the test compile definitions
// are visible, that is in the tests themselves).
#define ZENT_SNMP_FIXTURE(name) (std::string(ZENT_FIXTURES_DIR) + "/snmp/" + (name))

// snmpsimd with the given data files (paths, see ZENT_SNMP_FIXTURE). The file's base name is the
// community it answers to (public.snmprec answers "public").
class SnmpsimAgent : public Agent {
  public:
    bool Start(const std::string& address, const std::vector<std::string>& recordFiles,
               std::string* error);
};

// Net-SNMP snmpd: "public" reads, "private" reads and writes; sysLocation.0 and
// sysContact.0 are writable, the system group and the interfaces table are there to read
// and walk. extraConfig lines are appended to the generated snmpd.conf.
class NetSnmpAgent : public Agent {
  public:
    bool Start(const std::string& address, const std::vector<std::string>& extraConfig,
               std::string* error);
};

}  // namespace zent_test
