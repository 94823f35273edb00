// The snmpd of the send-queue tests, started once for the executable.
#include <gtest/gtest.h>

#include "tests/snmplib/engine/trap_addresses.h"
#include "tests/support/agent_environment.h"

namespace {

[[maybe_unused]] auto* const kAgents =
    ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment({
        {zent_test::AgentPeer::kNetSnmp, trap_test::kSnmpdAddress, {}},
    }));

}  // namespace
