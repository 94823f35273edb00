// The code table of the transactions and the table reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "snmplib/query/query_status.h"
#include "snmplib/query/snmp_transaction.h"
#include "snmplib/query/transaction_codes.h"

namespace {

TEST(TransactionCodesTest, AgentErrorStatusesMapToTheirCodes) {
    struct Case {
        std::int32_t errorStatus;
        std::int32_t code;
    };
    const Case cases[] = {{0, 0},
                          {1, SNMP_TX_ERR_TOO_BIG},
                          {2, SNMP_TX_ERR_NO_SUCH_NAME},
                          {3, SNMP_TX_ERR_BAD_VALUE},
                          {4, SNMP_TX_ERR_READ_ONLY},
                          {5, SNMP_TX_ERR_GEN_ERR},
                          // Any other status is a failure, never a positive count.
                          {6, SNMP_TX_ERR_ERROR_STATUS},
                          {18, SNMP_TX_ERR_ERROR_STATUS},
                          {2147483647, SNMP_TX_ERR_ERROR_STATUS},
                          {-1, SNMP_TX_ERR_ERROR_STATUS},
                          {-2147483647 - 1, SNMP_TX_ERR_ERROR_STATUS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorStatus);
        EXPECT_EQ(SnmpTxCodeOfErrorStatus(c.errorStatus), c.code);
    }
    EXPECT_EQ(SNMP_TX_ERR_TOO_BIG, -103);
    EXPECT_EQ(SNMP_TX_ERR_GEN_ERR, -107);
    EXPECT_LT(SNMP_TX_ERR_ERROR_STATUS, 0);
}

// Every code the transactions, the table reader and the queries produce has its own text;
// anything else has none.
TEST(TransactionCodesTest, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
    for (std::int32_t code : {0, -1}) {
        texts.insert(SnmpTxCodeText(code));
    }
    for (std::int32_t code = -103; code >= -119; --code) {
        SCOPED_TRACE(code);
        const std::string text = SnmpTxCodeText(code);
        EXPECT_FALSE(text.empty());
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 19u) << "no two codes share a text";
    EXPECT_STREQ(SnmpTxCodeText(QUERY_ERR_NO_ANSWER), "no answer from the agent");
    for (std::int32_t other : {-2, -102, -120, -6064, 5}) {
        SCOPED_TRACE(other);
        EXPECT_STREQ(SnmpTxCodeText(other), "");
    }
}

// A transaction is destroyed as the class it is: no virtual destructor, nothing derived.
TEST(TransactionCodesTest, ATransactionIsDestroyedAsTheClassItIs) {
    EXPECT_FALSE(std::has_virtual_destructor_v<SnmpTransaction>);
    EXPECT_TRUE(std::is_final_v<SnmpTransaction>);
    EXPECT_TRUE(std::is_polymorphic_v<SnmpTransaction>) << "its three operations stay virtual";
}

}  // namespace
