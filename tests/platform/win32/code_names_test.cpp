// Every header of result codes names each of its constants in its table, and the test
// matchers print a code with its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/code_names.h"
#include "tests/support/status_matchers.h"

namespace {

// One header of codes with a copy of its table and the look-up over that table. All three must
// belong to the same header, since the tests compare them with each other.
struct Family {
    const char* header;  // from the top of the source tree
    std::vector<ZentCodeName> table;
    const char* (*nameOf)(long code);
};

// The look-up the headers' users call, on one header's table.
template <const auto& Table>
const char* NameIn(long code) {
    // The table is a template argument, so each one yields a plain function that fits the nameOf
    // pointer without carrying any state.
    return ZentFindCodeName(Table, code);
}

// Copies the array into a vector, so that tables of different lengths fit the one Family type.
template <std::size_t N>
std::vector<ZentCodeName> Entries(const ZentCodeName (&table)[N]) {
    return std::vector<ZentCodeName>(table, table + N);
}

// Headers are not discovered: a new one is checked only after it gets a row here.
std::vector<Family> Families() {
    return {
        {"snmplib/text/snmp_engine_status.h", Entries(kNmsSnmpCodeNames),
         NameIn<kNmsSnmpCodeNames>},
        {"snmplib/engine/snmp_trap_status.h", Entries(kNmsSnmpTrapCodeNames),
         NameIn<kNmsSnmpTrapCodeNames>},
        {"snmplib/query/transaction_codes.h", Entries(kSnmpTxCodeNames), NameIn<kSnmpTxCodeNames>},
        {"snmplib/query/query_status.h", Entries(kQueryCodeNames), NameIn<kQueryCodeNames>},
        {"snmplib/coder/snmp_coder_status.h", Entries(kSnmpCoderCodeNames),
         NameIn<kSnmpCoderCodeNames>},
        {"nms/event/event_errors.h", Entries(kNmsEventCodeNames), NameIn<kNmsEventCodeNames>},
        {"nms/settings/nms_errors.h", Entries(kNmsCodeNames), NameIn<kNmsCodeNames>},
        {"dbstore/nmdb_status.h", Entries(kNmdbCodeNames), NameIn<kNmdbCodeNames>},
    };
}

// The constants a header defines, read from its text: name to value.
std::map<std::string, long> ConstantsOf(const std::string& header) {
    // Reads the header from the source tree when the test runs. If it cannot be opened the result
    // is an empty map, which the caller has to reject.
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/" + header);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    // Takes only an upper-case name set to a decimal number, after a type of one word: "constexpr
    // long ABC = -12;" gives ABC with -12. A constant written in hexadecimal or as an expression
    // is passed over, and its table entry would then make the comparison fail.
    static const std::regex constant(R"(constexpr\s+[\w:]+\s+([A-Z][A-Z0-9_]+)\s*=\s*(-?\d+)\s*;)");
    std::map<std::string, long> found;
    for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it) {
        found[(*it)[1]] = std::stol((*it)[2]);
    }
    return found;
}

TEST(CodeNamesTest, EveryConstantOfAHeaderHasItsNameInItsTable) {
    for (const Family& family : Families()) {
        SCOPED_TRACE(family.header);
        const std::map<std::string, long> constants = ConstantsOf(family.header);
        ASSERT_FALSE(constants.empty()) << "the header was not read";
        std::map<std::string, long> named;
        for (const ZentCodeName& entry : family.table) {
            named[entry.name] = entry.code;
        }
        // Equality works both ways: a constant missing from the table, an entry with no constant
        // and a wrong value all fail.
        EXPECT_EQ(named, constants);
        // The map folds repeated names into one, so only the sizes reveal an entry listed twice.
        EXPECT_EQ(family.table.size(), constants.size()) << "a constant is named twice";
    }
}

TEST(CodeNamesTest, EachCodeGivesItsOwnConstantsNameAndNoTwoCodesShareOne) {
    for (const Family& family : Families()) {
        SCOPED_TRACE(family.header);
        // Counts the names each value has. Where constants share a value the look-up can return
        // just one of them, so its answer is checked only for values used once.
        std::map<long, int> uses;
        for (const ZentCodeName& entry : family.table) {
            ++uses[entry.code];
        }
        std::set<std::string> names;
        for (const ZentCodeName& entry : family.table) {
            EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
            if (uses[entry.code] == 1) {
                EXPECT_STREQ(family.nameOf(entry.code), entry.name);
            }
        }
        // An unknown code gives an empty string, not null.
        EXPECT_STREQ(family.nameOf(-123456789), "");
    }
}

TEST(CodeNamesTest, MatchersPrintTheCodeWithItsNameInTheRightFamily) {
    using zent_test::EngineIs;
    using zent_test::QueryIs;
    EXPECT_EQ(testing::DescribeMatcher<LONG>(EngineIs(NMS_SNMP_ERR_MSG_DECODE)),
              "is -6048 (NMS_SNMP_ERR_MSG_DECODE)");
    // Collects the explanation of a mismatch, which names the value received (-6046) and not the
    // one expected (-6048).
    testing::StringMatchResultListener why;
    EXPECT_FALSE(testing::ExplainMatchResult(EngineIs(NMS_SNMP_ERR_MSG_DECODE),
                                             NMS_SNMP_ERR_PDU_DECODE, &why));
    EXPECT_EQ(why.str(), "which is -6046 (NMS_SNMP_ERR_PDU_DECODE)");
    // -106 is a different constant in each family; two constants share -1.
    EXPECT_EQ(testing::DescribeMatcher<int>(EngineIs(-106)), "is -106 (NMS_SNMP_ERR_NO_ANSWER)");
    EXPECT_EQ(testing::DescribeMatcher<int>(QueryIs(-106)), "is -106 (SNMP_TX_ERR_READ_ONLY)");
    // All names sharing a value are printed, joined by "or"; a value with no name, such as -99
    // below, is printed as the bare number.
    EXPECT_EQ(testing::DescribeMatcher<int>(QueryIs(-1)),
              "is -1 (SNMP_TX_ERR_NAME_TEXT or SNMP_TX_ERR_ROW_MISSING)");
    EXPECT_EQ(testing::DescribeMatcher<int>(QueryIs(-99)), "is -99");
    EXPECT_TRUE(testing::Matches(EngineIs(NMS_SNMP_OK))(0));
}

}  // namespace
