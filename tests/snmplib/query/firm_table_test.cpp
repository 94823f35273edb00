// The table reader against real agents (snmpsimd data files, Net-SNMP snmpd) and, for what
// they will not do, the scripted responder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmplib/query/firm_table.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/snmp_transaction.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/value_text.h"
#include "tests/snmplib/query/table_fixture.h"

namespace table_test {
namespace {

using zent_test::BerOid;
using zent_test::BerOidText;
using zent_test::BerPacket;
using zent_test::ResponderAction;
using zent_test::ResponderAnswer;
using zent_test::ResponderSend;
using Actions = std::vector<ResponderAction>;
using Strings_ = std::vector<std::string>;

// Copies the literals into strings of their own, so the result stays valid after the braces'
// backing array is gone.
std::vector<std::string> Keys(std::initializer_list<const char*> keys) {
    return std::vector<std::string>(keys.begin(), keys.end());
}

// The names of each row's cells, row by row.
std::vector<Strings_> RowNames(FirmTable& table) {
    // Entry n-1 of the result stands for row n. A row that cannot be fetched still gets its
    // "<missing>" entry, so the rows after it keep their index and a comparison shows which one is
    // absent.
    std::vector<Strings_> rows;
    for (int n = 1; n <= table.GetRowCount(); ++n) {
        CObject* row = nullptr;
        if (table.GetRow(&row, n) != n) {
            rows.push_back({"<missing>"});
            continue;
        }
        Strings_ names;
        MibRow* r = static_cast<MibRow*>(row);
        // Positions start at 1 and count the cells held, not the table's columns. In a row that
        // lacks column 2, position 2 carries column 3's name, which is why the tests compare names
        // rather than cell counts.
        for (int p = 1; p <= r->GetCellCount(); ++p) {
            CString name;
            r->GetName(&name, p);
            names.emplace_back(name);
        }
        rows.push_back(names);
    }
    return rows;
}

// Reads one four-row table through the table-wide, per-column and per-row calls, whose results
// differ in unit: table-wide calls return a number of rows, calls on one row return a number of
// cells.
TEST_F(TableAgentTest, ACompleteTableIsReadRowByRow) {
    auto host = Host(kSimAddress, "complete");
    FirmTable table(kTable, 3, host.get(), 1);
    // Fatal on purpose: after a failed walk the queries return the walk's code, and the checks
    // below would say nothing about reading a table.
    ASSERT_EQ(table.Status(), 0);
    EXPECT_EQ(table.GetColumnCount(), 3);
    ASSERT_EQ(table.GetRowCount(), 4);
    EXPECT_EQ(table.EntryOid(), std::string(kTable) + ".1");
    // Index 2 is row 3, yet its instance is 5: rows are numbered in the order the walk meets them,
    // while instances are the agent's own and may have gaps.
    EXPECT_EQ(RowNames(table)[2], (Strings_{Column(1, "5"), Column(2, "5"), Column(3, "5")}));

    CStringList all;
    // The result counts rows, not values: 4 comes back while the list receives 4 x 3 = 12 texts,
    // row after row.
    EXPECT_EQ(table.GetAllValues(&all), 4);
    EXPECT_EQ(Strings(all),
              (Strings_{"srv-a", "Korvex ORVIK", "10", "srv-b", "Other product", "20", "srv-c",
                        "Korvex ORVIK", "30", "srv-d", "KORVEX ORVIK", "40"}));
    CStringList keys, values;
    // The order of the keys is the order of the values within a row. With "3" before "1", row 1
    // gives "10" and then "srv-a".
    Fill(&keys, Keys({"3", "1"}));
    EXPECT_EQ(table.GetColumnValues(&keys, &values), 4);
    EXPECT_EQ(Strings(values),
              (Strings_{"10", "srv-a", "20", "srv-b", "30", "srv-c", "40", "srv-d"}));

    CObList rows;
    EXPECT_EQ(table.GetRows(&rows), 4);
    ASSERT_EQ(rows.GetCount(), 4);
    CStringList rowValues, names;
    // FindIndex counts from 0, so index 1 is row 2. The test on its result keeps GetAt from being
    // handed a null position.
    MibRow* second =
        static_cast<MibRow*>(rows.FindIndex(1) ? rows.GetAt(rows.FindIndex(1)) : nullptr);
    EXPECT_EQ(table.GetRowAllValues(second, &rowValues), 3);
    EXPECT_EQ(Strings(rowValues), (Strings_{"srv-b", "Other product", "20"}));
    CStringList two;
    Fill(&two, Keys({"2"}));
    EXPECT_EQ(table.GetRowNames(second, &two, &names), 1);
    EXPECT_EQ(Strings(names), Strings_{Column(2, "2")});
    Fill(&two, Keys({"7"}));
    // rowValues still holds row 2's three values from the call above, so finding it empty
    // afterwards shows that the failing call cleared it. On a single row a missing column is a
    // failure, -1, and not a count of 0.
    EXPECT_EQ(table.GetRowValues(second, &two, &rowValues), -1);
    EXPECT_TRUE(rowValues.IsEmpty()) << "a missing key empties the out list";
}

// Value mode compares exactly and case-sensitively; instance mode finds the instance in the
// name of cell 1.
TEST_F(TableAgentTest, RowsAreSelectedByExactValueOrByInstance) {
    auto host = Host(kSimAddress, "complete");
    FirmTable table(kTable, 3, host.get(), 1);
    ASSERT_EQ(table.Status(), 0);
    // rowpos names the column to compare, or instance mode; match is the text looked for. expected
    // is the number of selected rows and firstColumn holds their column 1 values in row order.
    struct Case {
        const char* rowpos;
        const char* match;
        int expected;
        Strings_ firstColumn;
    };
    // The near misses pin the comparison: a trailing blank, a shortened text and another letter
    // case all select nothing. "02" finds nothing because column keys are compared as text, not as
    // numbers, and column 4, which the table lacks, gives 0 rather than an error.
    const Case cases[] = {
        {"2", "Korvex ORVIK", 2, {"srv-a", "srv-c"}},
        {"2", "KORVEX ORVIK", 1, {"srv-d"}},
        {"2", "korvex orvik", 0, {}},
        {"2", "Korvex ORVIK ", 0, {}},
        {"2", "Korvex ORVI", 0, {}},
        {"1", "Korvex ORVIK", 0, {}},
        {"3", "30", 1, {"srv-c"}},
        {"02", "Korvex ORVIK", 0, {}},
        {"4", "Korvex ORVIK", 0, {}},
        {ROWPOS_INSTANCE, "5", 1, {"srv-c"}},
        {ROWPOS_INSTANCE, "1", 2, {"srv-a", "srv-d"}},  // 1 and 12: the name contains ".1.1"
        {ROWPOS_INSTANCE, "7", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rowpos) + " / " + c.match);
        // New lists for this case, so the count and the contents checked belong to one query.
        CStringList keys, values;
        Fill(&keys, Keys({"1"}));
        EXPECT_EQ(table.FindColumnValues(&keys, c.rowpos, c.match, &values), c.expected);
        EXPECT_EQ(Strings(values), c.firstColumn);
        CObList rows;
        // FindRows must select the same rows as FindColumnValues; it hands out the rows instead of
        // chosen column values.
        EXPECT_EQ(table.FindRows(&rows, c.rowpos, c.match), c.expected);
        EXPECT_EQ(rows.GetCount(), c.expected);
    }
    // Any of several values: a row is taken once for every value that selects it.
    CStringList matches, keys, values;
    // Results follow the order of the match list, not the order of the rows: "Korvex ORVIK" gives
    // srv-a and srv-c, "Other product" gives srv-b, and the repeated first value gives srv-a and
    // srv-c again, 2 + 1 + 2 = 5.
    Fill(&matches, Keys({"Korvex ORVIK", "Other product", "Korvex ORVIK"}));
    Fill(&keys, Keys({"1"}));
    EXPECT_EQ(table.FindColumnValuesAny(&keys, "2", &matches, &values), 5);
    EXPECT_EQ(Strings(values), (Strings_{"srv-a", "srv-c", "srv-b", "srv-a", "srv-c"}));
    CObList rows;
    // The table has four rows, so a result of 5 means that a row can be counted twice. A caller
    // must not take this number for a number of distinct rows.
    EXPECT_EQ(table.FindRowsAny(&rows, "2", &matches), 5);
}

TEST_F(TableAgentTest, InstanceModeMatchesTheInstanceAsASubstring) {
    auto host = Host(kSimAddress, "manyrows");
    FirmTable table(kTable, 3, host.get(), 1);
    ASSERT_EQ(table.Status(), 0);
    ASSERT_EQ(table.GetRowCount(), 300);
    CStringList keys, values;
    Fill(&keys, Keys({"3"}));
    // The instance is looked for right behind column 1's number, as in ".1.5". That fits 5 and 50
    // to 59, 1 + 10 = 11 rows, but not 15 or 105, where another digit stands between the dot and
    // the 5.
    EXPECT_EQ(table.FindColumnValues(&keys, ROWPOS_INSTANCE, "5", &values), 11);
    EXPECT_EQ(Strings(values),
              (Strings_{"5", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59"}));
    // Drops the eleven values of the query before, so the next comparison sees the second query's
    // values alone.
    values.RemoveAll();
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), 3);
    EXPECT_EQ(Strings(values), (Strings_{"100", "200", "300"}));
    CStringList all;
    EXPECT_EQ(table.GetAllValues(&all), 300);
    EXPECT_EQ(all.GetCount(), 900);
}

TEST_F(TableAgentTest, AnEmptyTableAnswersEveryQueryWithZero) {
    auto host = Host(kSimAddress, "emptytable");
    FirmTable table(kTable, 3, host.get(), 1);
    // Having no rows is a successful walk. Status 0 with zero rows tells an empty table from a
    // failed one, whose code the queries return in place of a count.
    EXPECT_EQ(table.Status(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
    CStringList keys, values, matches;
    Fill(&keys, Keys({"2"}));
    Fill(&matches, Keys({"Korvex ORVIK"}));
    CObList rows;
    EXPECT_EQ(table.GetColumnValues(&keys, &values), 0);
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), 0);
    EXPECT_EQ(table.FindColumnValuesAny(&keys, "2", &matches, &values), 0);
    EXPECT_EQ(table.GetAllValues(&values), 0);
    EXPECT_EQ(table.GetRows(&rows), 0);
    EXPECT_EQ(table.FindRows(&rows, ROWPOS_INSTANCE, "1"), 0);
    // The lists were shared by all the queries above, so one check here shows that none of them
    // added anything.
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_TRUE(rows.IsEmpty());
}

// After column 2 ends the cells move up without gaps; a query for column 2 never takes
// column 3's data for it (row 3's cell 2 holds column 3's "Korvex ORVIK").
TEST_F(TableAgentTest, RaggedColumnsGiveShorterRowsThatAreNeverTakenForAnotherColumn) {
    auto host = Host(kSimAddress, "ragged");
    FirmTable table(kTable, 3, host.get(), 1);
    ASSERT_EQ(table.Status(), 0) << "rows that both lack a cell are no repeat";
    EXPECT_EQ(RowNames(table),
              (std::vector<Strings_>{{Column(1, "1"), Column(2, "1"), Column(3, "1")},
                                     {Column(1, "2"), Column(2, "2"), Column(3, "2")},
                                     {Column(1, "3"), Column(3, "3")},
                                     {Column(1, "4"), Column(3, "4")}}));
    CStringList keys, values;
    // Column 1 is returned although column 2 is compared: the keys choose what is handed out, the
    // position argument chooses what is matched.
    Fill(&keys, Keys({"1", "2"}));
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), 1);
    EXPECT_EQ(Strings(values), (Strings_{"c1-1", "Korvex ORVIK"}));
    values.RemoveAll();
    // Row 3 is found through column 3 even though that value sits in its second cell, so the match
    // goes by the column in the cell's name. Its absent column 2 comes back as an empty text,
    // which keeps two values per selected row.
    EXPECT_EQ(table.FindColumnValues(&keys, "3", "Korvex ORVIK", &values), 1);
    EXPECT_EQ(Strings(values), (Strings_{"c1-3", ""})) << "row 3 has no column 2";
    values.RemoveAll();
    CStringList column3;
    Fill(&column3, Keys({"3"}));
    // Column 3 is read from cell 3 in rows 1 and 2 and from cell 2 in rows 3 and 4.
    EXPECT_EQ(table.GetColumnValues(&column3, &values), 4);
    EXPECT_EQ(Strings(values), (Strings_{"c3-1", "c3-2", "Korvex ORVIK", "c3-4"}));

    // Empty texts stand in for the missing cells, so the list keeps 3 entries per row and can be
    // indexed: column c of row r is at (r - 1) * 3 + c - 1. Row 3, column 3 is at index 8, "Korvex
    // ORVIK".
    CStringList all;
    EXPECT_EQ(table.GetAllValues(&all), 4);
    EXPECT_EQ(Strings(all), (Strings_{"c1-1", "Korvex ORVIK", "c3-1", "c1-2", "c2-2", "c3-2",
                                      "c1-3", "", "Korvex ORVIK", "c1-4", "", "c3-4"}));
    CObject* third = nullptr;
    ASSERT_EQ(table.GetRow(&third, 3), 3);
    CStringList rowValues;
    // The same row that the table-wide call padded is refused here: asked for all values of one
    // row, a missing cell gives -1 and an empty list instead of a gap. The two calls are not
    // interchangeable for ragged tables.
    EXPECT_EQ(table.GetRowAllValues(static_cast<MibRow*>(third), &rowValues), -1);
    EXPECT_TRUE(rowValues.IsEmpty());
}

TEST_F(TableAgentTest, ATableBuiltWithoutStartingAsksNothingAndHoldsNothing) {
    // The responder would answer a request if one came, so the request count of 0 at the end shows
    // that none was sent, not that one went unanswered.
    TABLE_SERVE(([](const BerPacket& request, int) {
        return Actions{ResponderSend(ResponderAnswer(request))};
    }));
    auto host = Host(kResponderAddress, "public");
    // The last argument, 0, builds the table without walking. Status and counts then look just
    // like those of an empty table, so a caller has to remember that it did not start the walk.
    FirmTable table(kTable, 3, host.get(), 0);
    EXPECT_EQ(table.Status(), 0);
    CStringList keys, values;
    Fill(&keys, Keys({"2"}));
    CObList rows;
    EXPECT_EQ(table.GetColumnValues(&keys, &values), 0);
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "x", &values), 0);
    EXPECT_EQ(table.GetAllValues(&values), 0);
    EXPECT_EQ(table.GetRows(&rows), 0);
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(responder_.RequestCount(), 0);
}

TEST_F(TableAgentTest, ASilentAgentLeavesNoAnswerInEveryQuery) {
    auto host = Host(kSilentAddress, "public", 1, 0);
    FirmTable table(kTable, 3, host.get(), 1);
    EXPECT_EQ(table.Status(), QUERY_ERR_NO_ANSWER);
    CStringList keys, values;
    Fill(&keys, Keys({"2"}));
    // The query returns the walk's code rather than 0, so "no answer" cannot be mistaken for "no
    // matching row".
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), QUERY_ERR_NO_ANSWER);
    CObList rows;
    EXPECT_EQ(table.GetRows(&rows), QUERY_ERR_NO_ANSWER);
}

// The walk goes on from the names of each answer; the script decides what step `index`
// answers (index 0 is the first GETNEXT of the three columns).
struct WalkCase {
    const char* name;
    // The index is counted from the start of the case, as the loop below subtracts the requests
    // that came before.
    std::function<BerPacket(const BerPacket& request, int index)> answer;
    // Expected both as the table's status and as the result of a query made afterwards.
    int status;
    // Includes the row that gave the failure, as it is stored before the walk stops.
    int rows;
};

// The first answer: instance 1 of every column asked for.
BerPacket FirstRow(const BerPacket& request) {
    BerPacket answer = ResponderAnswer(request);
    for (auto& bind : answer.vars) {
        // Fits the first request alone, whose names are bare columns: a column ending in ".2"
        // becomes ".2.1". On a later request it would add a level below the instance instead of
        // naming a row.
        bind.name.push_back(1);
        bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
    }
    return answer;
}

// The next instance of every name asked for.
BerPacket NextRow(const BerPacket& request) {
    BerPacket answer = ResponderAnswer(request);
    for (auto& bind : answer.vars) {
        // Needs a name that already ends in an instance: ".2.1" becomes ".2.2". On a bare column
        // it would turn column 2 into column 3.
        bind.name.back() += 1;
        bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
    }
    return answer;
}

// An agent that does not move on: the row is stored, then the walk stops, and no query
// counts the rows read so far.
TEST_F(TableAgentTest, AWalkThatRepeatsOrGoesBackStopsWithItsFailure) {
    const WalkCase cases[] = {
        {"the same instance again",
         [](const BerPacket& r, int i) {
             // Step 0 gives instance 1. Step 1 then sends back the names it was asked for, so row
             // 2 repeats row 1 and the walk ends with 2 rows.
             if (i == 0)
                 return FirstRow(r);
             BerPacket again = ResponderAnswer(r);
             for (auto& bind : again.vars)
                 bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
             return again;
         },
         SNMP_TX_ERR_REPEATED_ROW, 2},
        {"an instance before the last one",
         [](const BerPacket& r, int i) {
             // Steps 0 and 1 give instances 1 and 2, and step 2 returns to 1. Row 3 differs from
             // row 2, so comparing neighbouring rows for equality would not reveal it; unstopped,
             // such an agent could lead the walk round in circles.
             if (i < 2)
                 return i == 0 ? FirstRow(r) : NextRow(r);
             BerPacket back = ResponderAnswer(r);
             for (auto& bind : back.vars) {
                 bind.name.back() = 1;
                 bind = zent_test::BerOctets(bind.name, "Korvex ORVIK");
             }
             return back;
         },
         SNMP_TX_ERR_REPEATED_ROW, 3},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = responder_.RequestCount();  // the responder counts on across cases
        // The script holds the case by reference, which is sound because the array outlives the
        // loop; the count is copied, as it is a local of this round.
        TABLE_SERVE(([&c, before](const BerPacket& request, int index) {
            return Actions{ResponderSend(c.answer(request, index - before))};
        }));
        auto host = Host(kResponderAddress, "public");
        FirmTable table(kTable, 3, host.get(), 1);
        EXPECT_EQ(table.Status(), c.status);
        EXPECT_EQ(table.GetRowCount(), c.rows);
        CStringList keys, values;
        Fill(&keys, Keys({"2"}));
        // All the stored rows hold the text asked for, so a query that ignored the status would
        // return 2 or 3 here.
        EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), c.status)
            << "the rows read before the failure are never counted";
        EXPECT_TRUE(values.IsEmpty());
        // Ends this case's script before the next round serves its own.
        responder_.Stop();
    }
}

// An answer whose value cannot be read or shown (an address of two bytes; every value the
// message coder accepts has a text, so this is the way an agent's answer fails to format):
// the walk stops with a failure, the row is not stored, and no query counts the rows read
// before it.
TEST_F(TableAgentTest, AnAnswerThatCannotBeShownStopsTheWalkWithAFailure) {
    const int before = responder_.RequestCount();
    TABLE_SERVE(([before](const BerPacket& request, int index) {
        // One good row comes first, so there is something that a wrong query could count after the
        // failure.
        if (index - before == 0)
            return Actions{ResponderSend(FirstRow(request))};
        BerPacket answer = NextRow(request);
        // Puts a two-byte address in column 2, where an SNMP address has four bytes. NextRow has
        // already moved the names on, so the walk stops because of the value and not because of a
        // repeat.
        answer.vars[1] = zent_test::BerVarBind{answer.vars[1].name, 0x40, {10, 1}};
        return Actions{ResponderSend(answer)};
    }));
    auto host = Host(kResponderAddress, "public");
    FirmTable table(kTable, 3, host.get(), 1);
    EXPECT_EQ(table.Status(), QUERY_ERR_FAILED);
    // Unlike a repeated row, which is stored before the walk stops, this one is dropped whole,
    // although its columns 1 and 3 are readable.
    EXPECT_EQ(table.GetRowCount(), 1) << "the row with the unshowable value is not stored";
    CStringList keys, values;
    Fill(&keys, Keys({"2"}));
    EXPECT_EQ(table.FindColumnValues(&keys, "2", "Korvex ORVIK", &values), QUERY_ERR_FAILED);
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(responder_.RequestCount() - before, 2) << "nothing is asked after the failure";
}

}  // namespace
}  // namespace table_test
