// The engine against the scripted responder (tests/support/udp_responder.h) on
// kResponderAddress, for what real agents will not do on demand.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/fault_injection.h"
#include "tests/snmplib/engine/engine_fixture.h"
#include "tests/support/agent_environment.h"
#include "tests/support/udp_responder.h"

namespace engine_test {

class EngineResponderTest : public EngineTest {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        EngineTest::SetUp();
    }
    void TearDown() override {
        responder_.Stop();
        ZentClearRawFaults();
        EngineTest::TearDown();
    }
    zent_test::UdpResponder responder_;
};

// Starts the scripted responder on kResponderAddress (answers from elsewhere come from
// kOtherAddress); a failure to bind ends the test.
#define SERVE(script)                                                                       \
    do {                                                                                    \
        std::string why_;                                                                   \
        bool denied_ = false;                                                               \
        if (!responder_.Start(kResponderAddress, kOtherAddress, script, &why_, &denied_)) { \
            if (denied_)                                                                    \
                ZENT_SKIP_OR_FAIL(why_);                                                    \
            FAIL() << why_;                                                                 \
        }                                                                                   \
    } while (0)

}  // namespace engine_test
