// The rows a walk builds from answers, without an agent: each answer is handed to the
// table as the walk would hand it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/firm_table.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

constexpr const char* kEntry = "1.3.6.1.4.1.59081.7.1";

class BuiltRows : public FirmTable {
  public:
    BuiltRows() : FirmTable("1.3.6.1.4.1.59081.7", 3, nullptr, 0) {}
    using FirmTable::AddResponseRow;
    using FirmTable::LastRowRepeats;
};

// A PDU of the given names (under the entry: "<column>.<instance>"), with NULL values:
// a request, as the table reads an answer's names and values whatever its type.
SnmpPdu* Names(std::initializer_list<std::string> names) {
    const LONG id = 1;
    SnmpPdu* pdu = nullptr;
    EXPECT_EQ(nms_snmp_make_request(SNMP_PDU_GETNEXT, &id, &pdu), NMS_SNMP_OK);
    for (const std::string& name : names) {
        EXPECT_EQ(nms_snmp_add_var(pdu, (std::string(kEntry) + "." + name).c_str(), nullptr),
                  NMS_SNMP_OK);
    }
    return pdu;
}

// Whether the last two rows hold a cell of the same name at the same position, row after
// row, also once a column has ended and the cells after it have moved up.
TEST(FirmTableRows, TheRepeatCheckComparesTheCellsOfTheLastTwoRows) {
    struct Step {
        std::initializer_list<std::string> answer;
        int repeats;
    };
    const Step steps[] = {
        {{"1.1", "2.1", "3.1"}, 0}, {{"1.2", "2.2", "3.2"}, 0},
        {{"1.2", "2.3", "3.3"}, 1},  // cell 1 again
        {{"9.1", "2.4", "3.4"}, 0},  // column 1 ended: cells 1 and 2 are columns 2 and 3
        {{"9.1", "2.4", "3.5"}, 1},  // cell 1 again, read from column 2
        {{"9.1", "9.1", "3.5"}, 0},  // the name cell 2 held, in cell 1: not the same position
        {{"9.1", "9.1", "3.5"}, 1},
    };
    BuiltRows table;
    SnmpPdu* columns = Names({"1", "2", "3"});
    int row = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("row " + std::to_string(++row));
        SnmpPdu* answer = Names(step.answer);
        SnmpScopeFlags flags(columns, answer);
        ASSERT_EQ(table.AddResponseRow(answer, flags), SNMP_TX_OK);
        EXPECT_EQ(table.GetRowCount(), row);
        EXPECT_EQ(table.LastRowRepeats(), step.repeats);
        nms_snmp_free_pdu(answer);
    }
    nms_snmp_free_pdu(columns);
}

// Answers of a few variables are matched in the flags' own room, longer ones in an array of
// their own: both give one flag per position, in scope where the name lies under its column.
TEST(FirmTableRows, ScopeFlagsCoverShortAndLongAnswersAlike) {
    for (const int count : {3, 16, 17, 40}) {
        SCOPED_TRACE(count);
        const LONG id = 1;
        SnmpPdu* columns = nullptr;
        SnmpPdu* answer = nullptr;
        ASSERT_EQ(nms_snmp_make_request(SNMP_PDU_GETNEXT, &id, &columns), NMS_SNMP_OK);
        ASSERT_EQ(nms_snmp_make_request(SNMP_PDU_GETNEXT, &id, &answer), NMS_SNMP_OK);
        for (int p = 0; p < count; ++p) {
            const std::string column = std::string(kEntry) + "." + std::to_string(p + 1);
            // Every third answer has left its column.
            const std::string name = p % 3 == 2 ? std::string(kEntry) + ".99.1" : column + ".1";
            ASSERT_EQ(nms_snmp_add_var(columns, column.c_str(), nullptr), NMS_SNMP_OK);
            ASSERT_EQ(nms_snmp_add_var(answer, name.c_str(), nullptr), NMS_SNMP_OK);
        }
        SnmpScopeFlags flags(columns, answer);
        EXPECT_EQ(flags.Result(), NMS_SNMP_OK);
        ASSERT_EQ(flags.Count(), static_cast<DWORD>(count));
        for (int p = 0; p < count; ++p) {
            EXPECT_EQ(flags.InScope(static_cast<DWORD>(p)), p % 3 != 2) << p;
        }
        EXPECT_FALSE(flags.InScope(static_cast<DWORD>(count)));
        nms_snmp_free_pdu(columns);
        nms_snmp_free_pdu(answer);
    }
}

}  // namespace
