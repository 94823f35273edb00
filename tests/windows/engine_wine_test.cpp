// The request engine as a Windows program uses it: a blocking UDP endpoint on the Windows
// socket library, talking to snmpsimd on the Linux side (ZENT_WIN_AGENT serves each data
// file of tests/fixtures/snmp under its name as community; nothing listens at
// ZENT_WIN_SILENT).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "tests/support/engine/engine_recorder.h"
#include "tests/support/engine/pdu_vars.h"
#include "tests/support/status_matchers.h"
#include "tests/windows/wine_support.h"

namespace wine_test {
namespace {

using zent_test::EngineIs;
using zent_test::PduPairs;
using zent_test::PduVars;
using zent_test::Recorder;
using zent_test::Target;

// The columns of the ORVIK table in orvik-two.snmprec.
const std::string kOrvikTable = "1.3.6.1.4.1.59081.2.18.22.1.2.10.1.";
const std::string kSysDescr = "1.3.6.1.2.1.1.1.0";
const std::string kTessaCount = "1.3.6.1.4.1.59081.2.18.22.1.2.1.0";

// One variable asked for with one community, and the variable the answer must carry.
struct Exchange {
    const char* community;
    std::string asked;
    std::string name;
    std::string value;
};

class EngineUnderWine : public ::testing::Test {
  protected:
    void SetUp() override {
        agent_ = Setting("ZENT_WIN_AGENT");
        silent_ = Setting("ZENT_WIN_SILENT");
        ASSERT_FALSE(agent_.empty()) << "ZENT_WIN_AGENT names no agent";
        ASSERT_FALSE(silent_.empty()) << "ZENT_WIN_SILENT names no address";
        endpoint_.mode = SNMP_MODE_BLOCKING;
        endpoint_.kind = SNMP_ENDPOINT_UDP;
        endpoint_.startup = 1;
        ASSERT_THAT(nms_snmp_open(&endpoint_), EngineIs(NMS_SNMP_OK));
        opened_ = true;
    }
    void TearDown() override {
        if (opened_ && endpoint_.socket != 0) {
            EXPECT_THAT(nms_snmp_close(&endpoint_), EngineIs(NMS_SNMP_OK));
        }
    }

    // Runs a one-variable request of the given type and returns the engine's result.
    LONG Run(WORD type, const std::string& address, const std::string& community,
             const std::string& name, LONG timeout, DWORD retries, Recorder* rec) {
        SnmpPdu* request = nullptr;
        EXPECT_THAT(nms_snmp_make_request(type, nullptr, &request), EngineIs(NMS_SNMP_OK));
        EXPECT_THAT(nms_snmp_add_var(request, name.c_str(), nullptr), EngineIs(NMS_SNMP_OK));
        Target target(address, community, timeout, retries);
        const LONG result = nms_snmp_request(&endpoint_, &target.target, request, &rec->callback);
        nms_snmp_free_pdu(request);
        return result;
    }

    void ExpectAnswer(WORD type, const Exchange& e) {
        SCOPED_TRACE(std::string(e.community) + " " + e.asked);
        Recorder rec;
        SnmpPdu* request = nullptr;
        ASSERT_THAT(nms_snmp_make_request(type, nullptr, &request), EngineIs(NMS_SNMP_OK));
        ASSERT_THAT(nms_snmp_add_var(request, e.asked.c_str(), nullptr), EngineIs(NMS_SNMP_OK));
        Target target(agent_, e.community, 2, 1);
        EXPECT_THAT(nms_snmp_request(&endpoint_, &target.target, request, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        const auto requestId = request->requestId;
        nms_snmp_free_pdu(request);
        EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
        ASSERT_NE(rec.response, nullptr);
        EXPECT_EQ(rec.response->type, SNMP_PDU_RESPONSE);
        EXPECT_EQ(rec.response->requestId, requestId);
        EXPECT_EQ(rec.response->errorStatus, 0);
        EXPECT_EQ(PduVars(rec.response), (PduPairs{{e.name, e.value}}));
    }

    std::string agent_;
    std::string silent_;
    SnmpEndpoint endpoint_{};
    bool opened_ = false;
};

TEST_F(EngineUnderWine, GetGivesTheValueOfTheCommunitysDataFile) {
    // The same name under different communities: each answer comes from its own file.
    for (const Exchange& e : {
             Exchange{"tessa-forty", kSysDescr, kSysDescr, "TESSA Stratobox 9000"},
             Exchange{"orvik-two", kSysDescr, kSysDescr, "orvik test agent"},
             Exchange{"tessa-forty", kTessaCount, kTessaCount, "40"},
             Exchange{"tessa-yes", kTessaCount, kTessaCount, "4"},
             Exchange{"orvik-two", kOrvikTable + "2.3", kOrvikTable + "2.3", "Other product"},
         }) {
        ExpectAnswer(SNMP_PDU_GET, e);
    }
}

TEST_F(EngineUnderWine, GetNextGivesTheFollowingVariableOfTheDataFile) {
    for (const Exchange& e : {
             Exchange{"tessa-forty", kSysDescr, kTessaCount, "40"},
             Exchange{"orvik-two", kSysDescr, kOrvikTable + "1.1", "mgr-a"},
             Exchange{"orvik-two", kOrvikTable + "1.3", kOrvikTable + "2.1", "Korvex ORVIK"},
             Exchange{"orvik-two", kOrvikTable + "3.3", "1.3.6.1.4.1.59081.2.18.22.1.2.11.0",
                      "after the table"},
         }) {
        ExpectAnswer(SNMP_PDU_GETNEXT, e);
    }
}

// One send of one second and no resend: the request ends with the engine's time-out
// result. The bound on the elapsed time is far above the second asked for; it only
// catches a wait that does not end on the target's time-out.
TEST_F(EngineUnderWine, SilentAddressEndsWithNoAnswerAfterOneSend) {
    Recorder rec;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(Run(SNMP_PDU_GET, silent_, "public", kSysDescr, 1, 0, &rec),
                EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(15));
    EXPECT_EQ(rec.responses, 0);
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_RESEND), 0);
    EXPECT_EQ(rec.Count(NMS_SNMP_ERR_NO_ANSWER), 1);
    ASSERT_FALSE(rec.statuses.empty());
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
}

TEST_F(EngineUnderWine, CommunityWithoutDataFileGetsNoAnswer) {
    // The agent is there: a community it serves is answered at once.
    Recorder known;
    ASSERT_THAT(Run(SNMP_PDU_GET, agent_, "tessa-yes", kSysDescr, 2, 1, &known),
                EngineIs(NMS_SNMP_OK));
    ASSERT_EQ(known.responses, 1);

    Recorder unknown;
    EXPECT_THAT(Run(SNMP_PDU_GET, agent_, "no-such-file", kSysDescr, 1, 0, &unknown),
                EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    EXPECT_EQ(unknown.responses, 0);
    ASSERT_FALSE(unknown.statuses.empty());
    EXPECT_THAT(unknown.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
}

}  // namespace
}  // namespace wine_test
