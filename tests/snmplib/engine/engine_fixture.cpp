#include "tests/snmplib/engine/engine_fixture.h"

#include <cstdlib>

#include "platform/win32/message.h"
#include "snmplib/text/oid_text.h"
#include "tests/support/agent_environment.h"
#include "tests/support/status_matchers.h"

using zent_test::EngineIs;

namespace engine_test {

// The agents of this executable start once, before its first test.
static auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim, kSimAddress, {ZENT_SNMP_FIXTURE("public.snmprec")}},
     {zent_test::AgentPeer::kNetSnmp, kSnmpdAddress, {}}}));

SnmpPdu* MakeRequest(WORD type, const std::vector<std::string>& names) {
    SnmpPdu* pdu = nullptr;
    EXPECT_THAT(nms_snmp_make_request(type, nullptr, &pdu), EngineIs(NMS_SNMP_OK));
    for (const std::string& n : names)
        EXPECT_THAT(nms_snmp_add_var(pdu, n.c_str(), nullptr), EngineIs(NMS_SNMP_OK)) << n;
    return pdu;
}

void EngineTest::SetUp() {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    endpoint_.kind = SNMP_ENDPOINT_UDP;
    endpoint_.startup = 1;
    ASSERT_THAT(nms_snmp_open(&endpoint_), EngineIs(NMS_SNMP_OK));
    opened_ = true;
}

void EngineTest::TearDown() {
    // The start-up of the endpoint stays with the process, so that the engine's count of
    // start-ups and the socket library's own count stay equal across the tests.
    if (opened_ && endpoint_.socket != 0) {
        EXPECT_THAT(nms_snmp_close(&endpoint_), EngineIs(NMS_SNMP_OK));
    }
    // A quit request left by a test must not reach the next one.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace engine_test
