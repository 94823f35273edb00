// A GoogleTest environment that starts the agents of one test executable once, before the
// first test, and stops them after the last. Register it at namespace scope:
//
//   static auto* const kAgents = ::testing::AddGlobalTestEnvironment(
//       new zent_test::AgentEnvironment({
//           {zent_test::AgentPeer::kSnmpsim, "127.0.0.2", {ZENT_SNMP_FIXTURE("public.snmprec")}},
//           {zent_test::AgentPeer::kNetSnmp, "127.0.0.3", {}}}));
//
// and begin each test that talks to them with ZENT_REQUIRE_AGENTS(). The environment holds a
// lock named after its first address for its whole life, so that two runs of the same
// executable on one machine take turns instead of stopping each other's agents; the
// scripted responders of the executable are covered by the same lock. When port 161 cannot
// be bound for lack of privilege, the tests are skipped with the reason, except under
// CI=true, where a skip would hide the suite and is reported as a failure. Any other
// start-up failure fails the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/agent_peers.h"

namespace zent_test {

struct AgentPeer {
    enum Kind { kSnmpsim, kNetSnmp };
    Kind kind;
    std::string address;
    // snmpsimd: data files; snmpd: extra configuration lines.
    std::vector<std::string> items;
};

class AgentEnvironment : public ::testing::Environment {
  public:
    explicit AgentEnvironment(std::vector<AgentPeer> peers);
    ~AgentEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    // Empty while the agents run; otherwise why they do not.
    static const std::string& Problem();
    // True when the problem is only a missing privilege for port 161.
    static bool ProblemIsPrivilege();

  private:
    // Waits (up to 5 minutes) for other runs that use this executable's addresses.
    bool LockAddresses();

    std::vector<AgentPeer> peers_;
    int lockFd_ = -1;
    std::vector<std::unique_ptr<Agent>> agents_;
};

}  // namespace zent_test

// Skips the current test with reason (fails it under CI=true). Use in a test body or a
// fixture's SetUp.
#define ZENT_SKIP_OR_FAIL(reason)                                         \
    do {                                                                  \
        if (::zent_test::AgentRunningInCi()) {                            \
            FAIL() << (reason) << " [CI=true: the agent tests must run]"; \
        } else {                                                          \
            GTEST_SKIP() << (reason);                                     \
        }                                                                 \
    } while (0)

#define ZENT_REQUIRE_AGENTS()                                                \
    do {                                                                     \
        if (!::zent_test::AgentEnvironment::Problem().empty()) {             \
            if (::zent_test::AgentEnvironment::ProblemIsPrivilege()) {       \
                ZENT_SKIP_OR_FAIL(::zent_test::AgentEnvironment::Problem()); \
            } else {                                                         \
                FAIL() << ::zent_test::AgentEnvironment::Problem();          \
            }                                                                \
        }                                                                    \
    } while (0)
