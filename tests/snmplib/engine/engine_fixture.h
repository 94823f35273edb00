// Shared set-up of the engine suites: an open endpoint in a private prefix, targets on
// the loopback agents, and a callback that records what the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "snmplib/text/value_text.h"
#include "tests/snmplib/engine/engine_addresses.h"
#include "tests/support/engine/engine_recorder.h"
#include "tests/support/engine/pdu_vars.h"
#include "tests/support/temp_prefix.h"

namespace engine_test {

using zent_test::Recorder;
using zent_test::Target;

// The variables of a response as (name, display text) pairs.
using zent_test::PduVars;

// A GET/GETNEXT/SET request of the given names.
SnmpPdu* MakeRequest(WORD type, const std::vector<std::string>& names);

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    zent_test::TempPrefix prefix_;
    SnmpEndpoint endpoint_{};
    bool opened_ = false;
};

}  // namespace engine_test
