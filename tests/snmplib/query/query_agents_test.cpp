// SnmpQuery against real agents on loopback: snmpsimd serving public.snmprec and Net-SNMP
// snmpd with a writable sysLocation, reached through a HostMgt as the probes reach them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "snmplib/engine/snmp_engine.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/value_text.h"
#include "tests/support/agent_environment.h"
#include "tests/support/engine/pdu_vars.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::EngineIs;
using zent_test::QueryIs;

constexpr const char* kSimAddress = "127.0.0.20";     // snmpsimd, public.snmprec
constexpr const char* kSnmpdAddress = "127.0.0.21";   // Net-SNMP snmpd
constexpr const char* kSilentAddress = "127.0.0.24";  // nothing listens here

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so the pointer kept here must never be deleted.
auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim, kSimAddress, {ZENT_SNMP_FIXTURE("public.snmprec")}},
     {zent_test::AgentPeer::kNetSnmp, kSnmpdAddress, {}}}));

using Pairs = std::vector<std::pair<std::string, std::string>>;

using zent_test::PduVars;

// Records what the engine hands the callback. In a walk it goes on while the answer lies
// under `subtree` (stopping after `stopAfter` answers when that is set), or does what
// `walkReaction` says.
struct Recorder {
    // kNothing frees the answer and calls neither StoreResponse nor Finish. kCancelSecondStep
    // stores whatever answer arrives, inside the subtree or not, so that the walk reaches a second
    // step to cancel.
    enum class WalkReaction { kFollowSubtree, kNothing, kCancelSecondStep };

    std::vector<LONG> statuses;
    std::vector<Pairs> answers;
    std::vector<LONG> errorStatuses;
    // Null for Get, GetList and SetList, where the callback just frees the answer. For a walk it
    // must point to the query that runs the walk, because StoreResponse and Finish are called on
    // it.
    SnmpQuery* query = nullptr;
    // Written without a trailing dot; the callback adds one before it compares.
    std::string subtree;
    // Zero means no limit. The current answer is counted too, so 1 stops the walk at the first
    // answer.
    int stopAfter = 0;
    WalkReaction walkReaction = WalkReaction::kFollowSubtree;
    // Holds the address of this very object. A copied Recorder would still report into the
    // original, so a Recorder has to stay where it was made until the query has returned.
    SnmpCallback callback{&Recorder::Callback, reinterpret_cast<DWORD_PTR>(this)};

    static void Callback(LONG status, SnmpTarget*, SnmpRequestContext* context, SnmpPdu* response,
                         DWORD_PTR user) {
        auto* self = reinterpret_cast<Recorder*>(user);
        // Recorded ahead of the null check below, so that notices and errors that bring no
        // response are counted as well.
        self->statuses.push_back(status);
        // With exactly one answer recorded, the first step is complete and this notice belongs to
        // the second. The notice of the first step finds no answers yet and passes without a
        // cancel.
        if (status == NMS_SNMP_NOTICE_NEXT_BATCH &&
            self->walkReaction == WalkReaction::kCancelSecondStep && self->answers.size() == 1) {
            nms_snmp_cancel(context->endpoint, context->request);
        }
        if (response == nullptr) {
            return;
        }
        // The names and values are copied out as text first, because the response is freed or
        // handed to the query further down.
        self->answers.push_back(PduVars(response));
        self->errorStatuses.push_back(response->errorStatus);
        if (self->query == nullptr) {
            nms_snmp_free_pdu(response);
            return;
        }
        // The walk is left with neither a stored response to continue from nor a finished mark,
        // which Walk reports as QUERY_ERR_MAKE_PDU.
        if (self->walkReaction == WalkReaction::kNothing) {
            nms_snmp_free_pdu(response);
            return;
        }
        const Pairs& vars = self->answers.back();
        const bool under = !vars.empty() && vars[0].first.rfind(self->subtree + ".", 0) == 0;
        const bool enough =
            self->stopAfter > 0 && static_cast<int>(self->answers.size()) >= self->stopAfter;
        // A stored response is left to the query and must not be freed here; one that ends the
        // walk is freed below, after Finish. Each path through the callback disposes of the
        // response once or hands it on.
        if (self->walkReaction == WalkReaction::kCancelSecondStep || (under && !enough)) {
            self->query->StoreResponse(response);
        } else {
            self->query->Finish();
            nms_snmp_free_pdu(response);
        }
    }
    int Count(LONG status) const {
        int n = 0;
        for (LONG s : statuses) {
            n += s == status;
        }
        return n;
    }
};

// Each test gets a fresh fixture, and with it a fresh temporary prefix. The agents are shared by
// the whole run, so a value written to snmpd by one test can still be there in the next.
class QueryAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZENT_REQUIRE_AGENTS();
        // Must be in place before a test builds a HostMgt for the name agent-sim, since that test
        // gives no address of its own.
        prefix_.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                          std::string(kSimAddress) + " agent-sim\n");
    }
    // A HostMgt configured as the probes configure it, with short waits.
    std::unique_ptr<HostMgt> Host(const char* name, const char* address, int timeout = 2,
                                  int retries = 1) {
        // The caller owns the result. Tests declare it before the query that takes its raw
        // pointer, so the query is destroyed first. A failed SetHost is reported by the EXPECT but
        // does not stop the test.
        auto host = std::make_unique<HostMgt>(1);
        EXPECT_EQ(host->SetHost(name, address, 1, "public", "private", 0, timeout, retries, 1),
                  HOST_OK);
        return host;
    }

    zent_test::TempPrefix prefix_;
};

TEST_F(QueryAgentTest, GetReachesAnAgentNamedInThePrefixHostsFile) {
    auto host = Host("agent-sim", "");
    EXPECT_STREQ(host->Address(), "127.00.00.20");
    SnmpQuery query(host.get());
    Recorder rec;
    EXPECT_THAT(query.Get("1.3.6.1.2.1.1.1.0", &rec.callback), QueryIs(QUERY_OK));
    // One status in total: a request that fits one batch brings no notice before its answer.
    EXPECT_EQ(rec.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (Pairs{{"1.3.6.1.2.1.1.1.0", "zent simulated agent"}}));
}

TEST_F(QueryAgentTest, GetMapsFailuresToQueryCodes) {
    struct Case {
        const char* what;
        const char* address;
        const char* oid;
        int result;
        int callbacks;  // how many callbacks the engine made (notices included)
    } cases[] = {
        {"invalid dotted text: nothing is sent", kSimAddress, "1..3", QUERY_ERR_ADD_NAME, 0},
        {"empty name", kSimAddress, "", QUERY_ERR_ADD_NAME, 0},
        {"silent agent", kSilentAddress, "1.3.6.1.2.1.1.1.0", QUERY_ERR_NO_ANSWER, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One second and no retries keep the silent case short. The address goes in as the host
        // name, with the separate address left empty.
        auto host = Host(c.address, "", 1, 0);
        SnmpQuery query(host.get());
        Recorder rec;
        EXPECT_EQ(query.Get(c.oid, &rec.callback), c.result);
        // A count of -1 leaves the number of callbacks open, because notices may come before the
        // failure. What is fixed then is that the no-answer status arrives once, comes last and
        // brings no response.
        if (c.callbacks >= 0) {
            EXPECT_EQ(rec.statuses.size(), static_cast<size_t>(c.callbacks));
        } else {
            ASSERT_FALSE(rec.statuses.empty());
            EXPECT_THAT(rec.statuses.back(), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
            EXPECT_EQ(rec.Count(NMS_SNMP_ERR_NO_ANSWER), 1);
            EXPECT_TRUE(rec.answers.empty());
        }
    }
    // A request the engine refuses (no callback) is any other failure.
    auto host = Host(kSimAddress, "");
    SnmpQuery query(host.get());
    EXPECT_THAT(query.Get("1.3.6.1.2.1.1.1.0", nullptr), QueryIs(QUERY_ERR_FAILED));
}

TEST_F(QueryAgentTest, GetListAsksForEveryNameInOrder) {
    auto host = Host(kSimAddress, "");
    SnmpQuery query(host.get());
    CStringList names;
    names.AddTail("1.3.6.1.2.1.1.5.0");
    names.AddTail("1.3.6.1.2.1.1.1.0");
    names.AddTail("1.3.6.1.4.1.99999.1.4.0");
    Recorder rec;
    EXPECT_THAT(query.GetList(&names, &rec.callback), QueryIs(QUERY_OK));
    ASSERT_EQ(rec.answers.size(), 1u);
    // The names were asked for with 1.5.0 ahead of 1.1.0, so this order shows that the answer
    // follows the list and not the order of the OIDs. The three values arrive in one callback.
    EXPECT_EQ(rec.answers[0], (Pairs{{"1.3.6.1.2.1.1.5.0", "simhost"},
                                     {"1.3.6.1.2.1.1.1.0", "zent simulated agent"},
                                     {"1.3.6.1.4.1.99999.1.4.0", "10.1.2.30"}}));

    // The first bad name stops the list before anything is sent.
    names.AddTail("1.3.6.1.");
    // The list now holds three good names, the one ending in a dot, and this good one. The good
    // names ahead of the bad one are not sent either.
    names.AddTail("1.3.6.1.2.1.1.6.0");
    Recorder refused;
    EXPECT_THAT(query.GetList(&names, &refused.callback), QueryIs(QUERY_ERR_ADD_NAME));
    EXPECT_TRUE(refused.statuses.empty());

    // An empty list asks for nothing and gets an empty answer.
    CStringList none;
    Recorder empty;
    EXPECT_THAT(query.GetList(&none, &empty.callback), QueryIs(QUERY_OK));
    // One answer with no variables in it, as opposed to no answer at all.
    ASSERT_EQ(empty.answers.size(), 1u);
    EXPECT_TRUE(empty.answers[0].empty());
}

TEST_F(QueryAgentTest, WalkFollowsTheCallbackThroughATableColumn) {
    auto host = Host(kSimAddress, "");
    SnmpQuery query(host.get());
    CStringList start;
    start.AddTail("1.3.6.1.4.1.99999.2.1.2");
    Recorder rec;
    // Without this the callback would treat the walk as a plain request, free the first answer and
    // leave the query nothing to go on with.
    rec.query = &query;
    rec.subtree = "1.3.6.1.4.1.99999.2.1.2";
    EXPECT_THAT(query.Walk(&start, &rec.callback), QueryIs(QUERY_OK));
    EXPECT_EQ(query.Finished(), 1);
    ASSERT_EQ(rec.answers.size(), 4u) << "three rows, then the first name past the column";
    EXPECT_EQ(rec.answers[0], (Pairs{{"1.3.6.1.4.1.99999.2.1.2.1", "slot 1"}}));
    EXPECT_EQ(rec.answers[1], (Pairs{{"1.3.6.1.4.1.99999.2.1.2.2", "slot 2"}}));
    EXPECT_EQ(rec.answers[2], (Pairs{{"1.3.6.1.4.1.99999.2.1.2.3", "slot 3"}}));
    EXPECT_EQ(rec.answers[3][0].first, "1.3.6.1.4.1.99999.2.1.3.1");
}

TEST_F(QueryAgentTest, WalkEndsAsTheCallbackDecides) {
    struct Case {
        const char* what;
        Recorder::WalkReaction reaction;
        int stopAfter;
        int result;
        size_t answers;
    } cases[] = {
        {"stopping at the first answer sends one GETNEXT", Recorder::WalkReaction::kFollowSubtree,
         1, QUERY_OK, 1},
        {"neither storing nor finishing fails the next step", Recorder::WalkReaction::kNothing, 0,
         QUERY_ERR_MAKE_PDU, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = Host(kSimAddress, "");
        SnmpQuery query(host.get());
        CStringList start;
        start.AddTail("1.3.6.1.2.1.1");
        Recorder rec;
        rec.query = &query;
        rec.subtree = "1.3.6.1.2.1.1";
        rec.walkReaction = c.reaction;
        rec.stopAfter = c.stopAfter;
        // In the first case the limit of 1 is reached at once and Finish ends the walk with
        // success. In the second the first exchange succeeds too, and the failure comes from
        // building the request after it.
        EXPECT_EQ(query.Walk(&start, &rec.callback), c.result);
        EXPECT_EQ(rec.answers.size(), c.answers);
        EXPECT_EQ(rec.Count(NMS_SNMP_OK), static_cast<int>(c.answers));
        ASSERT_FALSE(rec.answers.empty());
        EXPECT_EQ(rec.answers[0][0].first, "1.3.6.1.2.1.1.1.0");
    }
}

TEST_F(QueryAgentTest, WalkCancelledInAFollowUpStepGivesMinus115) {
    // Seventeen starting names make every step two batches; the callback cancels at the
    // next-batch notice of the second step.
    auto host = Host(kSimAddress, "");
    SnmpQuery query(host.get());
    CStringList start;
    // The names may repeat; what matters is their number, which is just enough to need a second
    // batch.
    for (int i = 0; i < 17; ++i) {
        start.AddTail("1.3.6.1.2.1.1");
    }
    Recorder rec;
    rec.query = &query;
    // The subtree stays unset because this reaction never consults it.
    rec.walkReaction = Recorder::WalkReaction::kCancelSecondStep;
    EXPECT_THAT(query.Walk(&start, &rec.callback), QueryIs(QUERY_ERR_CANCELLED));
    // Both batches of the first step were joined into one answer. The order is notice, answer,
    // notice, and the cancel at the second notice ends the walk before another answer.
    EXPECT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.Count(NMS_SNMP_NOTICE_NEXT_BATCH), 2);
}

TEST_F(QueryAgentTest, WalkOfABadNameOrASilentAgentFails) {
    {
        auto host = Host(kSimAddress, "");
        SnmpQuery query(host.get());
        CStringList start;
        start.AddTail("1.3.6.1.2.1.1");
        // The bad name stands second, so the test also shows that the good one before it is not
        // sent alone.
        start.AddTail("x");
        Recorder rec;
        rec.query = &query;
        EXPECT_THAT(query.Walk(&start, &rec.callback), QueryIs(QUERY_ERR_ADD_NAME));
        EXPECT_TRUE(rec.statuses.empty());
    }
    auto host = Host(kSilentAddress, "", 1, 0);
    SnmpQuery query(host.get());
    CStringList start;
    start.AddTail("1.3.6.1.2.1.1");
    Recorder rec;
    rec.query = &query;
    EXPECT_THAT(query.Walk(&start, &rec.callback), QueryIs(QUERY_ERR_NO_ANSWER));
    EXPECT_EQ(rec.Count(NMS_SNMP_ERR_NO_ANSWER), 1);
}

TEST_F(QueryAgentTest, SetListWritesThroughTheWriteTarget) {
    auto host = Host(kSnmpdAddress, "");
    SnmpQuery query(host.get());
    // The list stores only the address of this entry and does not own it, so the entry has to
    // outlive the SetList call.
    SnmpSetEntry location{SNMP_KIND_DISPLAY, "rack 9", "1.3.6.1.2.1.1.6.0"};
    CPtrList entries;
    entries.AddTail(&location);
    Recorder rec;
    ASSERT_THAT(query.SetList(&entries, &rec.callback), QueryIs(QUERY_OK));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.errorStatuses[0], SNMP_ERR_NOERROR);
    EXPECT_EQ(rec.answers[0], (Pairs{{"1.3.6.1.2.1.1.6.0", "rack 9"}}));

    Recorder read;
    // Read back in a separate request, since the SET answer alone could merely echo what was sent.
    EXPECT_THAT(query.Get("1.3.6.1.2.1.1.6.0", &read.callback), QueryIs(QUERY_OK));
    ASSERT_EQ(read.answers.size(), 1u);
    EXPECT_EQ(read.answers[0][0].second, "rack 9");

    // The agent's refusal arrives in the answer; the query itself succeeded.
    SnmpSetEntry descr{SNMP_KIND_DISPLAY, "other", "1.3.6.1.2.1.1.1.0"};
    CPtrList readOnly;
    readOnly.AddTail(&descr);
    Recorder refused;
    EXPECT_THAT(query.SetList(&readOnly, &refused.callback), QueryIs(QUERY_OK));
    // An ASSERT, because the next line reads the first element and would run past the end of an
    // empty vector.
    ASSERT_EQ(refused.errorStatuses.size(), 1u);
    EXPECT_NE(refused.errorStatuses[0], SNMP_ERR_NOERROR);
}

TEST_F(QueryAgentTest, SetListRefusesWhatCannotBeSentWithoutSending) {
    auto host = Host(kSnmpdAddress, "");
    SnmpQuery query(host.get());
    // A valid name of 265 characters (133 components).
    std::string longName = "1.3.6.1.2.1.1.6";
    // The start has 15 characters and 8 components. Each round adds 2 characters and 1 component,
    // so 125 rounds give 265 characters and 133 components. The string must outlive the cases,
    // which keep its c_str pointer.
    while (longName.size() < 265) {
        longName += ".1";
    }
    struct Case {
        const char* what;
        SnmpSetEntry entry;
        int result;
    } cases[] = {
        {"a value that does not convert",
         {SNMP_KIND_INTEGER, "abc", "1.3.6.1.2.1.1.6.0"},
         QUERY_ERR_FAILED},
        {"a kind outside the table", {12, "1", "1.3.6.1.2.1.1.6.0"}, QUERY_ERR_FAILED},
        {"an invalid name", {SNMP_KIND_DISPLAY, "x", "1.3..6"}, QUERY_ERR_ADD_NAME},
        {"a name too long for its buffer",
         {SNMP_KIND_DISPLAY, "x", longName.c_str()},
         QUERY_ERR_ADD_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid entry goes ahead of the bad one, so a query that sent entries as it converted
        // them would be caught writing it.
        SnmpSetEntry first{SNMP_KIND_DISPLAY, "rack 1", "1.3.6.1.2.1.1.6.0"};
        CPtrList entries;
        entries.AddTail(&first);
        // CPtrList takes void pointers that are not const, hence the cast.
        entries.AddTail(const_cast<SnmpSetEntry*>(&c.entry));
        Recorder rec;
        EXPECT_EQ(query.SetList(&entries, &rec.callback), c.result);
        EXPECT_TRUE(rec.statuses.empty()) << "nothing was sent";
    }
    Recorder read;
    EXPECT_THAT(query.Get("1.3.6.1.2.1.1.6.0", &read.callback), QueryIs(QUERY_OK));
    ASSERT_EQ(read.answers.size(), 1u);
    // Compared with the refused value only, because the present one depends on which tests ran
    // earlier.
    EXPECT_NE(read.answers[0][0].second, "rack 1") << "no refused SET reached the agent";
}

}  // namespace
