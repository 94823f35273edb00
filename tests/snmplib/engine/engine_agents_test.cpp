// The request engine against real agents on loopback: snmpsimd serving public.snmprec and
// Net-SNMP snmpd with a writable sysLocation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "snmplib/engine/snmp_engine.h"
#include "tests/snmplib/engine/engine_fixture.h"
#include "tests/support/agent_environment.h"
#include "tests/support/high_descriptors.h"
#include "tests/support/status_matchers.h"

namespace engine_test {
namespace {

using zent_test::EngineIs;

class EngineAgentTest : public EngineTest {
  protected:
    // The agents are checked before the endpoint is opened. TearDown closes only an endpoint that
    // opened_ marks, so a set-up that ends at the check leaves nothing to close.
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        EngineTest::SetUp();
    }
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The scalars and table cells of public.snmprec, in order, with their display texts.
const Pairs kSimVariables = {
    {"1.3.6.1.2.1.1.1.0", "zent simulated agent"},
    {"1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.99999.1"},
    {"1.3.6.1.2.1.1.3.0", "1days:0hours:0mins:0secs"},
    {"1.3.6.1.2.1.1.4.0", "lab admin"},
    {"1.3.6.1.2.1.1.5.0", "simhost"},
    {"1.3.6.1.2.1.1.6.0", "rack 7"},
    {"1.3.6.1.2.1.1.7.0", "72"},
    {"1.3.6.1.4.1.99999.1.1.0", "-5"},
    {"1.3.6.1.4.1.99999.1.2.0", "plain text"},
    {"1.3.6.1.4.1.99999.1.3.0", "0a:ff:00"},
    {"1.3.6.1.4.1.99999.1.4.0", "10.1.2.30"},
    {"1.3.6.1.4.1.99999.1.5.0", "4294967295"},
    {"1.3.6.1.4.1.99999.1.6.0", "123456"},
    {"1.3.6.1.4.1.99999.1.7.0", "0days:1hours:0mins:0secs"},
    {"1.3.6.1.4.1.99999.1.8.0", "1.3.6.1.2.1.2"},
    {"1.3.6.1.4.1.99999.1.9.0", "2147483647"},
    {"1.3.6.1.4.1.99999.1.10.0", "line one"},
    {"1.3.6.1.4.1.99999.1.11.0", "01:02"},
    {"1.3.6.1.4.1.99999.2.1.1.1", "1"},
    {"1.3.6.1.4.1.99999.2.1.2.1", "slot 1"},
    {"1.3.6.1.4.1.99999.2.1.3.1", "100"},
    {"1.3.6.1.4.1.99999.2.1.4.1", "192.0.2.1"},
    // snmpsimd encodes this one in five bytes (ff 80 00 00 00), with a redundant sign
    // byte; the coder takes it (see MostNegativeIntegerInFiveBytesComesThrough).
    {"1.3.6.1.4.1.99999.1.12.0", "-2147483648"},
};

// The count is capped by the size of the list, so asking for too many names yields a shorter list
// and does not read past the end.
std::vector<std::string> Names(const Pairs& pairs, size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count && i < pairs.size(); ++i)
        names.push_back(pairs[i].first);
    return names;
}

TEST_F(EngineAgentTest, GetReturnsEveryValueTypeOfTheAgent) {
    Target t(kSimAddress, "public", 2, 1);
    // The first twelve entries run up to 4294967295, the largest unsigned 32-bit value, which
    // would read as -1 if it were taken as signed. Twelve names also stay under the batch limit of
    // 16, so the callback hears a single status and no next-batch notice.
    Pairs expected(kSimVariables.begin(), kSimVariables.begin() + 12);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, Names(expected, expected.size()));
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(rec.response->type, SNMP_PDU_RESPONSE);
    // The caller's own id must come back in the response, even though the engine puts different
    // ids on the datagrams, as BatchesCarryTheirOwnIdsAndAtMostSixteenNames shows.
    EXPECT_EQ(rec.response->requestId, request->requestId);
    EXPECT_EQ(PduVars(rec.response), expected);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineAgentTest, TwentyVariablesGoOutAsTwoBatchesAndComeBackMerged) {
    Target t(kSimAddress, "public", 2, 1);
    // Twenty names split into 16 and 4, so there is exactly one next-batch notice before the final
    // status. Comparing the whole list in order shows that the second answer is appended after the
    // first.
    Pairs expected(kSimVariables.begin(), kSimVariables.begin() + 20);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, Names(expected, 20));
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, (std::vector<LONG>{NMS_SNMP_NOTICE_NEXT_BATCH, NMS_SNMP_OK}));
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(rec.response->requestId, request->requestId);
    EXPECT_EQ(rec.response->errorStatus, 0);
    EXPECT_EQ(PduVars(rec.response), expected);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineAgentTest, UnknownNameMakesTheEngineAskOneByOneAndMarkIt) {
    Target t(kSimAddress, "public", 2, 1);
    Pairs expected(kSimVariables.begin(), kSimVariables.begin() + 18);
    const std::string unknown = "1.3.6.1.4.1.99999.7.0";
    // The unknown name goes in at index 4, inside the first batch, and brings the list to 19
    // names. The engine is expected to keep its place in the merged response with a value type of
    // -2, which PduVars prints as this text.
    expected.insert(expected.begin() + 4, {unknown, "<type -2>"});
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, Names(expected, expected.size()));
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    // The first batch of 16 fails; the rerun sends 19 datagrams: 18 next-batch notices.
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_NEXT_BATCH), 18);
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.responses, 1);
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(rec.response->requestId, request->requestId);
    EXPECT_EQ(PduVars(rec.response), expected);

    // The marked name matches nothing; the others lie under their request names.
    LONG* flags = nullptr;
    EXPECT_THAT(nms_snmp_match_vars(request, rec.response, &flags), EngineIs(NMS_SNMP_OK));
    ASSERT_NE(flags, nullptr);
    // The flags follow the order of the request's variables: 1 for a name that found its match, -1
    // for the marked one at index 4.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(flags[i], i == 4 ? -1 : 1) << i;
    // The flag array is allocated by nms_snmp_match_vars and belongs to the caller, who releases
    // it with free.
    std::free(flags);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineAgentTest, GetNextWalksATableColumnThroughMakeNext) {
    Target t(kSimAddress, "public", 2, 1);
    const std::string column = "1.3.6.1.4.1.99999.2.1.2";
    // The base request keeps the bare column for the whole walk and is only used for matching. The
    // other request moves on with each step, so matching against it could not tell when the column
    // ends.
    SnmpPdu* base = MakeRequest(SNMP_PDU_GETNEXT, {column});
    SnmpPdu* request = MakeRequest(SNMP_PDU_GETNEXT, {column});
    Pairs seen;
    // The walk takes four exchanges: three return slots 1 to 3, and the fourth returns a cell of
    // the next column, which no longer matches the base. The limit of ten steps stops the test if
    // the end of the column is never recognised.
    for (int step = 0; step < 10; ++step) {
        Recorder rec;
        ASSERT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                    EngineIs(NMS_SNMP_OK));
        ASSERT_NE(rec.response, nullptr);
        LONG* flags = nullptr;
        LONG match = nms_snmp_match_vars(base, rec.response, &flags);
        // The flags are not looked at, but they are freed before the status is tested, so the step
        // that leaves the loop releases them too.
        std::free(flags);
        if (match == NMS_SNMP_ERR_NO_MATCH)
            break;  // left the column
        ASSERT_THAT(match, EngineIs(NMS_SNMP_OK));
        Pairs vars = PduVars(rec.response);
        seen.insert(seen.end(), vars.begin(), vars.end());
        // The old request can go because the next one is built from the response alone. The
        // pointer is reset before nms_snmp_make_next fills it. When the loop breaks instead, the
        // last request is still held and is freed after the loop.
        nms_snmp_free_pdu(request);
        request = nullptr;
        ASSERT_EQ(nms_snmp_make_next(nullptr, SNMP_PDU_GETNEXT, rec.response, &request),
                  NMS_SNMP_OK);
    }
    EXPECT_EQ(
        seen,
        (Pairs{{column + ".1", "slot 1"}, {column + ".2", "slot 2"}, {column + ".3", "slot 3"}}));
    nms_snmp_free_pdu(request);
    nms_snmp_free_pdu(base);
}

TEST_F(EngineAgentTest, SetWritesWithTheWriteCommunityAndReportsRefusals) {
    const std::string location = "1.3.6.1.2.1.1.6.0";
    SnmpValue value{};
    LONG kind = SNMP_KIND_DISPLAY;
    ASSERT_THAT(nms_snmp_value_from_text("engine room 3", &kind, &value), EngineIs(NMS_SNMP_OK));

    SnmpPdu* set = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, nullptr, &set), EngineIs(NMS_SNMP_OK));
    ASSERT_THAT(nms_snmp_add_var(set, location.c_str(), &value), EngineIs(NMS_SNMP_OK));
    // The value is cleared before the request is sent, and the agent must still receive the text.
    // The request therefore may not depend on the caller's value once nms_snmp_add_var has
    // returned.
    snmp_value_clear(&value);

    Target writer(kSnmpdAddress, "private", 2, 1);
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &writer.target, set, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(rec.response->errorStatus, SNMP_ERR_NOERROR);

    Target reader(kSnmpdAddress, "public", 2, 1);
    // The location is read back in a separate exchange with the read community, because a good
    // answer to the SET alone would not show that the agent stored the text.
    SnmpPdu* get = MakeRequest(SNMP_PDU_GET, {location});
    Recorder readBack;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &reader.target, get, &readBack.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(PduVars(readBack.response), (Pairs{{location, "engine room 3"}}));

    // The read community may not write: SNMPv1 agents say noSuchName, and a SET is never
    // rerun; the answer reaches the callback with its error status.
    SnmpPdu* again = nullptr;
    // The second SET is derived from the first, so it carries the same variable, and only the
    // community differs from the write that succeeded.
    ASSERT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_SET, set, &again), EngineIs(NMS_SNMP_OK));
    Recorder refused;
    // NMS_SNMP_OK here means that an answer was received, not that the agent agreed. Callers of a
    // SET have to look at errorStatus in the response as well.
    EXPECT_THAT(nms_snmp_request(&endpoint_, &reader.target, again, &refused.callback),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(refused.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_NE(refused.response, nullptr);
    EXPECT_EQ(refused.response->errorStatus, SNMP_ERR_NOSUCHNAME);
    nms_snmp_free_pdu(again);
    nms_snmp_free_pdu(get);
    nms_snmp_free_pdu(set);
}

TEST_F(EngineAgentTest, WrongCommunityGetsNoAnswer) {
    // Agents drop requests with a community they do not know.
    Target t(kSnmpdAddress, "not-the-community", 1, 0);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    Recorder rec;
    // The target allows one second and no retries, so the request gives up after a single wait.
    // The failure is both returned and reported to the callback as the last status.
    EXPECT_EQ(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
              NMS_SNMP_ERR_NO_ANSWER);
    EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
    EXPECT_EQ(rec.responses, 0);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineAgentTest, MostNegativeIntegerInFiveBytesComesThrough) {
    Target t(kSimAddress, "public", 2, 1);
    // The value with the redundant sign byte is the last entry of the table, so new entries have
    // to go in before it. The ordinary -5 is asked for first and the long one second, which is why
    // the type check below looks at the second variable.
    const auto& last = kSimVariables.back();
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {kSimVariables[7].first, last.first});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&endpoint_, &t.target, request, &rec.callback),
                EngineIs(NMS_SNMP_OK));
    ASSERT_NE(rec.response, nullptr);
    EXPECT_EQ(PduVars(rec.response), (Pairs{kSimVariables[7], last}));
    ASSERT_NE(rec.response->first, nullptr);
    ASSERT_NE(rec.response->first->next, nullptr);
    EXPECT_EQ(rec.response->first->next->value.type, SNMP_TYPE_INTEGER);
    nms_snmp_free_pdu(request);
}

TEST_F(EngineAgentTest, AnEndpointAboveDescriptor1100GetsItsAnswer) {
    // A console process holds many files: the endpoint's socket gets a number far above
    // the 1024 that the C library's descriptor sets can hold.
    zent_test::HighDescriptors descriptors(1100);
    // A process that may not open enough descriptors skips the test; any other error of the helper
    // fails it on the next check.
    if (descriptors.TooFew())
        GTEST_SKIP() << descriptors.Error();
    ASSERT_EQ(descriptors.Error(), "");

    // The fixture's endpoint was opened before the descriptors were taken and has a low number, so
    // the test needs one of its own. Its startup field stays 0 because the fixture's endpoint has
    // already started the socket library.
    SnmpEndpoint high{};
    high.mode = SNMP_MODE_BLOCKING;
    high.kind = SNMP_ENDPOINT_UDP;
    ASSERT_THAT(nms_snmp_open(&high), EngineIs(NMS_SNMP_OK));
    // This guards the premise of the test: with a low descriptor the request would succeed and
    // prove nothing.
    EXPECT_GT(high.socket, 1100u);
    Target t(kSimAddress, "public", 2, 1);
    SnmpPdu* request = MakeRequest(SNMP_PDU_GET, {kSimVariables[4].first});
    Recorder rec;
    EXPECT_THAT(nms_snmp_request(&high, &t.target, request, &rec.callback), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(PduVars(rec.response), (Pairs{kSimVariables[4]}));
    EXPECT_THAT(nms_snmp_close(&high), EngineIs(NMS_SNMP_OK));
    nms_snmp_free_pdu(request);
}

}  // namespace
}  // namespace engine_test
