// An agent's error status in the answer to a GET or to a step of a table walk reaches the
// caller as its code; nothing read before it is reported as a result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmplib/query/firm_table.h"
#include "snmplib/query/snmp_transaction.h"
#include "snmplib/query/transaction_codes.h"
#include "tests/snmplib/query/table_fixture.h"
#include "tests/support/status_matchers.h"

namespace table_test {
namespace {
using zent_test::QueryIs;

using namespace zent_test::script;

struct StatusCase {
    std::int32_t errorStatus;
    int code;
};
// tooBig and noSuchName make the engine ask again one variable at a time; the responder
// answers those the same way.
const StatusCase kStatuses[] = {{1, SNMP_TX_ERR_TOO_BIG},
                                {2, SNMP_TX_ERR_NO_SUCH_NAME},
                                {3, SNMP_TX_ERR_BAD_VALUE},
                                {4, SNMP_TX_ERR_READ_ONLY},
                                {5, SNMP_TX_ERR_GEN_ERR},
                                // Outside 1 to 5: a failure of its own, never a count.
                                {6, SNMP_TX_ERR_ERROR_STATUS},
                                {2147483647, SNMP_TX_ERR_ERROR_STATUS},
                                {-1, SNMP_TX_ERR_ERROR_STATUS}};

TEST_F(TableAgentTest, AGetAnsweredWithAnErrorStatusReportsIt) {
    for (const StatusCase& c : kStatuses) {
        SCOPED_TRACE("error status " + std::to_string(c.errorStatus));
        const std::int32_t errorStatus = c.errorStatus;
        TABLE_SERVE(([errorStatus](const BerPacket& request, int) {
            return Actions{ResponderSend(ResponderAnswer(request, errorStatus, 1))};
        }));
        auto host = Host(kResponderAddress, "public");
        SnmpTransaction transaction(host.get());
        CStringList oids, values;
        Fill(&oids, {"1.3.6.1.4.1.59081.9.1.0", "1.3.6.1.4.1.59081.9.2.0"});
        EXPECT_THAT(transaction.Get(&oids, &values), QueryIs(c.code));
        EXPECT_TRUE(values.IsEmpty());
        responder_.Stop();
    }
}

// The walk's step 2 is answered with the error status (and names that move on, as if the
// agent had found the next row): the table reports the failure, not the rows before it.
TEST_F(TableAgentTest, AnErrorStatusInTheMiddleOfAWalkIsItsResult) {
    for (const StatusCase& c : kStatuses) {
        if (c.errorStatus == 2) {
            continue;  // noSuchName to a GETNEXT is the end of the agent's view: see below
        }
        SCOPED_TRACE("error status " + std::to_string(c.errorStatus));
        const std::int32_t errorStatus = c.errorStatus;
        const int before = responder_.RequestCount();
        TABLE_SERVE(([errorStatus, before](const BerPacket& request, int index) {
            BerPacket answer = ResponderAnswer(request, index - before == 0 ? 0 : errorStatus, 1);
            for (auto& bind : answer.vars) {
                if (index - before == 0)
                    bind.name.push_back(1);
                else
                    bind.name.back() += 1;
                bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
            }
            return Actions{ResponderSend(answer)};
        }));
        auto host = Host(kResponderAddress, "public");
        FirmTable table(kTable, 3, host.get(), 1);
        EXPECT_THAT(table.Status(), QueryIs(c.code));
        CStringList keys, values;
        Fill(&keys, {"2"});
        EXPECT_THAT(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), QueryIs(c.code));
        EXPECT_TRUE(values.IsEmpty());
        responder_.Stop();
    }
}

}  // namespace
}  // namespace table_test
