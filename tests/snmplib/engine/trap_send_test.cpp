// Traps built by nms_snmp_make_trap and sent by nms_snmp_send_trap, received by Net-SNMP's
// snmptrapd on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/engine/snmp_trap.h"
#include "snmplib/text/snmp_engine_status.h"
#include "tests/snmplib/engine/trap_addresses.h"
#include "tests/support/agent_environment.h"
#include "tests/support/status_matchers.h"
#include "tests/support/trap_receiver.h"

namespace trap_test {
namespace {

using zent_test::EngineIs;

// Builds SNMP v1 traps, sends them over a UDP socket and compares what two snmptrapd receivers
// report with the expected text. Two further tests pass several bad arguments at once and check
// which error is returned first. The receivers are shared by the whole suite, while each test gets
// its own WinSock start-up and socket. Target holds the address and community that both the trap
// description and the send call point at, so it has to live through both.
struct Target {
    std::string community;
    SnmpTarget target{};
    Target(const char* address, const std::string& text) : community(text) {
        target.address = inet_addr(address);
        target.timeout = 1;
        target.communityKind = 2;
        // This points into the string member of the same object, so it is valid only while that
        // object lives. A copied Target would still point at the original's text. For an empty
        // text the pointer is not null, only the length is 0, so the "no community" cases test the
        // length.
        target.community = reinterpret_cast<BYTE*>(community.data());
        target.communityLength = static_cast<SHORT>(community.size());
    }
};

class TrapSendTest : public ::testing::Test {
  protected:
    // A failed start is only noted in problem_, and SetUp then fails each test with that reason.
    // If the first receiver does not start, the second is not tried.
    static void SetUpTestSuite() {
        std::string why;
        if (!receiver_.Start(kTrapdAddress, {162}, &why) ||
            !other_.Start(kTrapdOtherAddress, {kOtherTrapPort}, &why)) {
            problem_ = why;
        }
    }
    static void TearDownTestSuite() {
        receiver_.Stop();
        other_.Stop();
    }
    void SetUp() override {
        if (!problem_.empty()) {
            GTEST_FAIL() << "snmptrapd: " << problem_;
        }
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_NE(socket_, INVALID_SOCKET);
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, when no socket was opened. The
        // socket has to be closed before WSACleanup ends the library's use.
        if (socket_ != INVALID_SOCKET) {
            closesocket(socket_);
        }
        WSACleanup();
    }
    // Static, so traps from earlier tests and cases stay in the receivers' lists; a test has to
    // count from the size it finds.
    static zent_test::TrapReceiver receiver_;
    static zent_test::TrapReceiver other_;
    static std::string problem_;
    SOCKET socket_ = INVALID_SOCKET;
};

zent_test::TrapReceiver TrapSendTest::receiver_;
zent_test::TrapReceiver TrapSendTest::other_;
std::string TrapSendTest::problem_;

// The octets come from snmp_octets_from_string, so the user of the value releases them with
// snmp_value_clear. IntegerValue holds just a number and needs no such call.
SnmpValue OctetValue(const char* text) {
    SnmpValue value{};
    value.type = SNMP_TYPE_OCTET_STRING;
    value.octets = snmp_octets_from_string(text);
    return value;
}

SnmpValue IntegerValue(LONG number) {
    SnmpValue value{};
    value.type = SNMP_TYPE_INTEGER;
    value.signedValue = number;
    return value;
}

// Each case is one full trip: make the trap, add variables if asked, send, wait, and compare the
// newest report. In the expected text the fields are agent, enterprise, generic number, specific
// number, time stamp, a header with the community, and the variables separated by tabs. The
// specific number has a leading dot only in the enterprise-specific case: ".42" against "0".
TEST_F(TrapSendTest, TrapsArriveWithTheirFieldsAndVariables) {
    struct Case {
        const char* name;
        const char* receiverAddress;
        // Wider than a UDP port on purpose of the third case: 0x10000 + kOtherTrapPort has to
        // arrive at kOtherTrapPort, because the upper half is dropped.
        DWORD port;
        const char* community;
        const char* agent;
        const char* enterprise;
        LONG generic, specific;
        // The third case uses 4000000000, above the signed 32-bit limit of 2147483647, so a signed
        // treatment anywhere on the way would show as a negative number.
        DWORD timeStamp;
        bool withVariables;
        zent_test::TrapReceiver* receiver;
        std::string expected;
    };
    const Case cases[] = {
        {"enterprise-specific, port 0 goes to 162", kTrapdAddress, 0, "public", "10.1.2.3",
         "1.3.6.1.4.1.99.1", 6, 42, 12345, true, &receiver_,
         "TRAP|10.1.2.3|.1.3.6.1.4.1.99.1|6|.42|12345|TRAP, SNMP v1, community public|"
         ".1.3.6.1.2.1.1.5.0 = STRING: \"hello\"\t.1.3.6.1.2.1.1.7.0 = INTEGER: -7"},
        {"cold start without variables, port 162", kTrapdAddress, 162, "private", "192.0.2.9",
         "1.3.6.1.4.1.8072.3.2.10", 0, 0, 0, false, &receiver_,
         "TRAP|192.0.2.9|.1.3.6.1.4.1.8072.3.2.10|0|0|0|TRAP, SNMP v1, community private|"},
        {"link down to another port (low 16 bits of the port)", kTrapdOtherAddress,
         0x10000u + kOtherTrapPort, "public", "172.16.0.1", "1.3.6.1.4.1.99", 2, 0, 4000000000u,
         false, &other_,
         "TRAP|172.16.0.1|.1.3.6.1.4.1.99|2|0|4000000000|TRAP, SNMP v1, community public|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(c.receiverAddress, c.community);
        // The description stores a pointer to this local, not the address itself, so it has to
        // exist until the trap is made.
        const DWORD agent = inet_addr(c.agent);
        const SnmpTrapDescription description{&agent,    &target.target, c.enterprise,
                                              c.generic, c.specific,     c.timeStamp};
        SnmpPdu* trap = nullptr;
        ASSERT_THAT(nms_snmp_make_trap(&description, &trap), EngineIs(NMS_SNMP_OK));
        EXPECT_EQ(trap->type, SNMP_PDU_TRAP);
        if (c.withVariables) {
            SnmpValue text = OctetValue("hello");
            SnmpValue number = IntegerValue(-7);
            ASSERT_THAT(nms_snmp_add_var(trap, "1.3.6.1.2.1.1.5.0", &text), EngineIs(NMS_SNMP_OK));
            ASSERT_THAT(nms_snmp_add_var(trap, "1.3.6.1.2.1.1.7.0", &number),
                        EngineIs(NMS_SNMP_OK));
            // The value is cleared before the send, yet "hello" is expected at the receiver, so
            // the trap must not depend on the caller's octets.
            snmp_value_clear(&text);
        }
        // Taken before the send. Counted afterwards, a trap that had already arrived would be
        // included and the wait would be for one more that never comes.
        const std::size_t before = c.receiver->Traps().size();
        EXPECT_THAT(nms_snmp_send_trap(&socket_, &target.target, c.port, trap),
                    EngineIs(NMS_SNMP_OK));
        nms_snmp_free_pdu(trap);
        ASSERT_TRUE(c.receiver->WaitForTraps(before + 1, 10000)) << "no trap arrived";
        EXPECT_EQ(c.receiver->Traps().back(), c.expected);
    }
}

// The checks run in this order: out pointer, description, generic range, specific number, agent
// address, target, target address, community, enterprise.
TEST_F(TrapSendTest, MakeTrapRefusesInItsOrder) {
    Target target(kTrapdAddress, "public");
    Target noAddress("0.0.0.0", "public");
    Target noCommunity(kTrapdAddress, "");
    const DWORD agent = inet_addr("10.0.0.1");
    const DWORD zero = 0;
    const SnmpTrapDescription good{&agent, &target.target, "1.3.6.1.4.1.99", 6, 1, 0};
    struct Case {
        const char* name;
        SnmpTrapDescription description;
        bool noDescription;
        bool noOut;
        LONG expected;
    };
    // Changes a copy, so the valid description stays intact and each case differs from it only in
    // the fields its lambda sets.
    auto with = [&](auto change) {
        SnmpTrapDescription d = good;
        change(d);
        return d;
    };
    const Case cases[] = {
        // Each breaks one rule, and where it matters also a later one, to show the order.
        {"no out pointer", with([](auto& d) { d.genericTrap = 9; }), true, true,
         NMS_SNMP_ERR_NO_TRAP_PDU},
        {"no description", good, true, false, NMS_SNMP_ERR_NO_DESCRIPTION},
        {"generic above 6", with([](auto& d) {
             d.genericTrap = 7;
             d.agentAddress = nullptr;
         }),
         false, false, NMS_SNMP_ERR_GENERIC_RANGE},
        {"generic below 0", with([](auto& d) { d.genericTrap = -1; }), false, false,
         NMS_SNMP_ERR_GENERIC_RANGE},
        {"enterprise-specific without a number", with([](auto& d) {
             // The valid description has generic number 6, which requires a specific number. The
             // last case has generic number 3 and passes with 0.
             d.specificTrap = 0;
             d.agentAddress = nullptr;
         }),
         false, false, NMS_SNMP_ERR_NO_SPECIFIC},
        {"no agent address", with([](auto& d) {
             d.agentAddress = nullptr;
             d.target = nullptr;
         }),
         false, false, NMS_SNMP_ERR_NO_AGENT_ADDRESS},
        {"agent address 0", with([&](auto& d) {
             d.agentAddress = &zero;
             d.target = nullptr;
         }),
         false, false, NMS_SNMP_ERR_AGENT_ADDRESS_ZERO},
        {"no target", with([](auto& d) {
             d.target = nullptr;
             d.enterprise = nullptr;
         }),
         false, false, NMS_SNMP_ERR_NO_TARGET},
        {"target address 0", with([&](auto& d) { d.target = &noAddress.target; }), false, false,
         NMS_SNMP_ERR_TARGET_ADDRESS_ZERO},
        {"no community", with([&](auto& d) {
             d.target = &noCommunity.target;
             d.enterprise = "";
         }),
         false, false, NMS_SNMP_ERR_NO_COMMUNITY},
        {"no enterprise", with([](auto& d) { d.enterprise = nullptr; }), false, false,
         NMS_SNMP_ERR_ENTERPRISE},
        {"empty enterprise", with([](auto& d) { d.enterprise = ""; }), false, false,
         NMS_SNMP_ERR_ENTERPRISE},
        {"invalid enterprise", with([](auto& d) { d.enterprise = "1.3..6"; }), false, false,
         NMS_SNMP_ERR_ENTERPRISE},
        {"a generic trap needs no specific number", with([](auto& d) {
             d.genericTrap = 3;
             d.specificTrap = 0;
         }),
         false, false, NMS_SNMP_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that is never dereferenced. It shows that a refusal writes null to the out
        // pointer instead of leaving the caller's old value there.
        SnmpPdu* pdu = reinterpret_cast<SnmpPdu*>(0x1);
        const LONG result = nms_snmp_make_trap(c.noDescription ? nullptr : &c.description,
                                               c.noOut ? nullptr : &pdu);
        EXPECT_EQ(result, c.expected);
        if (!c.noOut) {
            if (c.expected == NMS_SNMP_OK) {
                ASSERT_NE(pdu, nullptr);
                nms_snmp_free_pdu(pdu);
            } else {
                EXPECT_EQ(pdu, nullptr);
            }
        }
    }
}

// The arguments are filled in one after another, so each call gets past the check before it and
// stops at the next: endpoint, trap, target, target address, community.
TEST_F(TrapSendTest, SendTrapRefusesInItsOrder) {
    Target target(kTrapdAddress, "public");
    Target noAddress("0.0.0.0", "public");
    Target noCommunity(kTrapdAddress, "");
    const DWORD agent = inet_addr("10.0.0.1");
    const SnmpTrapDescription description{&agent, &target.target, "1.3.6.1.4.1.99", 1, 0, 0};
    SnmpPdu* trap = nullptr;
    ASSERT_THAT(nms_snmp_make_trap(&description, &trap), EngineIs(NMS_SNMP_OK));
    EXPECT_THAT(nms_snmp_send_trap(nullptr, nullptr, 0, nullptr),
                EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    EXPECT_THAT(nms_snmp_send_trap(&socket_, nullptr, 0, nullptr),
                EngineIs(NMS_SNMP_ERR_NO_TRAP_PDU));
    EXPECT_THAT(nms_snmp_send_trap(&socket_, nullptr, 0, trap), EngineIs(NMS_SNMP_ERR_NO_TARGET));
    EXPECT_EQ(nms_snmp_send_trap(&socket_, &noAddress.target, 0, trap),
              NMS_SNMP_ERR_TARGET_ADDRESS_ZERO);
    EXPECT_EQ(nms_snmp_send_trap(&socket_, &noCommunity.target, 0, trap),
              NMS_SNMP_ERR_NO_COMMUNITY);
    // A send the socket refuses: its WinSock error number.
    const SOCKET closed = socket(AF_INET, SOCK_DGRAM, 0);
    // No socket may be opened between this and the send, because the freed handle value could be
    // given out again and the send would then succeed.
    closesocket(closed);
    EXPECT_EQ(nms_snmp_send_trap(&closed, &target.target, 0, trap), WSAENOTSOCK);
    // The same trap went through four refused sends and is still freed here, so a refusal leaves
    // it with the caller.
    nms_snmp_free_pdu(trap);
}

}  // namespace
}  // namespace trap_test
