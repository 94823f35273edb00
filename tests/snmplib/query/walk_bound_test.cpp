// Walks an agent drives without end: a table whose every GETNEXT is answered with the next
// instance, and a walk whose callback goes on from every answer. Each ends at its bound with
// QUERY_ERR_WALK_LIMIT, in bounded time; the figures are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/tick.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/firm_table.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/query/walk_limits.h"
#include "tests/snmplib/query/table_fixture.h"
#include "tests/support/status_matchers.h"
#include "tests/support/udp_responder_scripts.h"

namespace table_test {
namespace {

using zent_test::QueryIs;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(TableAgentTest, AnEndlessTableStopsAtTheRowBound) {
    // Far past the bound; a walk without one reads them all and calls the table complete.
    responder_.KeepAtMost(16);
    TABLE_SERVE(zent_test::TableScript({kTable,
                                        3,
                                        zent_test::kEndlessRows,
                                        {"srv", "Korvex ORVIK", "1"},
                                        3 * FIRM_TABLE_MAX_ROWS}));
    auto host = Host(kResponderAddress, "public");
    const auto start = std::chrono::steady_clock::now();
    FirmTable table(kTable, 3, host.get(), 1);
    const double seconds = SecondsSince(start);
    std::printf("[ endless table ] %d rows, %d GETNEXTs in %.2f s\n", table.GetRowCount(),
                responder_.RequestCount(), seconds);
    EXPECT_THAT(table.Status(), QueryIs(QUERY_ERR_WALK_LIMIT));
    EXPECT_EQ(table.GetRowCount(), FIRM_TABLE_MAX_ROWS);
    EXPECT_EQ(responder_.RequestCount(), FIRM_TABLE_MAX_ROWS + 1);
    CStringList keys, values;
    Fill(&keys, {"2"});
    EXPECT_THAT(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values),
                QueryIs(QUERY_ERR_WALK_LIMIT));
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_LT(seconds, 60.0) << "it ended";
}

// An agent that answers every step of an endless table late: the walk ends when its time
// budget, 16 exchanges of the host's own worst case (here 1 second and one send), is
// spent. The clock is moved on by 900 ms per answer, below the per-send time-out, so the
// budget runs out after some 18 answers without waiting for it.
TEST_F(TableAgentTest, AnEndlessTableAnsweredLateStopsAtTheTimeBudget) {
    // Endless as far as the budget sees; a walk without one ends after 200 requests.
    const auto table = zent_test::TableScript({kTable, 3, zent_test::kEndlessRows, {"x"}, 200});
    TABLE_SERVE(([table](const zent_test::BerPacket& request, int index) {
        ZentAdvanceTickCount(900);
        return table(request, index);
    }));
    auto host = Host(kResponderAddress, "public", 1, 0);
    const DWORD ticksBefore = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    FirmTable walked(kTable, 3, host.get(), 1);
    const double seconds = SecondsSince(start);
    const DWORD ticks = GetTickCount() - ticksBefore;
    ZentThawTickCount();
    std::printf("[ late endless table ] %d rows, %d GETNEXTs, %.2f s of ticks in %.2f s\n",
                walked.GetRowCount(), responder_.RequestCount(), ticks / 1000.0, seconds);
    EXPECT_THAT(walked.Status(), QueryIs(QUERY_ERR_WALK_LIMIT));
    const int budgetMs = FIRM_TABLE_WALK_BUDGET_EXCHANGES * 1 * 1000;
    EXPECT_EQ(responder_.RequestCount(), budgetMs / 900 + 1) << "every step that began in time";
    EXPECT_EQ(walked.GetRowCount(), responder_.RequestCount());
    EXPECT_LT(seconds, 30.0) << "it ended";
}

// A table as long as the bound is read whole.
TEST_F(TableAgentTest, ATableOfTheBoundsLengthIsComplete) {
    responder_.KeepAtMost(16);
    TABLE_SERVE(zent_test::TableScript({kTable, 1, FIRM_TABLE_MAX_ROWS, {"Korvex ORVIK"}, 0}));
    auto host = Host(kResponderAddress, "public");
    FirmTable table(kTable, 1, host.get(), 1);
    EXPECT_THAT(table.Status(), QueryIs(QUERY_OK));
    EXPECT_EQ(table.GetRowCount(), FIRM_TABLE_MAX_ROWS);
    CStringList keys, values;
    Fill(&keys, {"1"});
    EXPECT_EQ(table.FindColumnValues(&keys, "1", "Korvex ORVIK", &values), FIRM_TABLE_MAX_ROWS);
}

// A callback that goes on from every answer, the way a walk of an endless subtree does;
// only past kSafetyNet answers, far beyond the bounds below, does it stop the walk itself,
// so that a walk without a bound fails the test instead of hanging it.
struct Follower {
    static constexpr int kSafetyNet = 100;
    SnmpQuery* query = nullptr;
    int answers = 0;
    SnmpCallback callback{&Follower::OnAnswer, 0};

    static void OnAnswer(LONG status, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response,
                         DWORD_PTR user) {
        auto* self = reinterpret_cast<Follower*>(user);
        if (status == NMS_SNMP_OK && response && ++self->answers < kSafetyNet) {
            self->query->StoreResponse(response);
            return;
        }
        if (status == NMS_SNMP_OK) {
            self->query->Finish();
        }
        nms_snmp_free_pdu(response);
    }
};

TEST_F(TableAgentTest, AWalkWhoseCallbackNeverStopsEndsAtItsBound) {
    const std::string column = std::string(kTable) + ".1.1";
    struct Case {
        const char* what;
        std::uint32_t maxSteps;
        std::uint32_t maxMilliseconds;
        int answerDelayMs;
    } cases[] = {
        {"a bound on steps", 50, QUERY_WALK_NO_TIME_BUDGET, 0},
        {"a time budget", QUERY_WALK_MAX_STEPS, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int delay = c.answerDelayMs;
        // Endless, and slow when asked.
        auto table = zent_test::TableScript({kTable, 1, zent_test::kEndlessRows, {"x"}, 0});
        TABLE_SERVE(([table, delay](const zent_test::BerPacket& request, int index) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            return table(request, index);
        }));
        const int before = responder_.RequestCount();
        auto host = Host(kResponderAddress, "public", 5, 0);
        SnmpQuery query(host.get());
        query.SetWalkBound(c.maxSteps, c.maxMilliseconds);
        Follower follower;
        follower.query = &query;
        follower.callback.userValue = reinterpret_cast<DWORD_PTR>(&follower);
        CStringList start;
        start.AddTail(column.c_str());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THAT(query.Walk(&start, &follower.callback), QueryIs(QUERY_ERR_WALK_LIMIT));
        const double seconds = SecondsSince(started);
        const int requests = responder_.RequestCount() - before;
        std::printf("[ endless walk, %s ] %d GETNEXTs in %.2f s\n", c.what, requests, seconds);
        if (c.maxMilliseconds == QUERY_WALK_NO_TIME_BUDGET) {
            EXPECT_EQ(requests, static_cast<int>(c.maxSteps));
        } else {
            // The step under way when the budget runs out still ends normally.
            EXPECT_GE(seconds, c.maxMilliseconds / 1000.0);
            EXPECT_LT(seconds, 10.0) << "it ended";
            EXPECT_LT(requests, Follower::kSafetyNet);
        }
        EXPECT_EQ(follower.answers, requests);
        responder_.Stop();
    }
}

}  // namespace
}  // namespace table_test
