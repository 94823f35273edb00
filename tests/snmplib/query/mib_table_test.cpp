// The row and table containers: keys are the "%d" text of positions and row numbers,
// look-ups are exact, and neither container deletes what it holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "snmplib/query/mib_row.h"
#include "snmplib/query/mib_table.h"

namespace {

// A cell that counts the live instances, so that a test sees who deletes what.
struct Cell : CObject {
    // In the initializer the outer id is the member and the inner one the parameter.
    explicit Cell(int id) : id(id) { ++alive; }
    // Overrides CObject's virtual destructor, so a delete through a CObject pointer is counted
    // too.
    ~Cell() override { --alive; }
    int id;
    // Shared by all the tests in this file, so a test that checks it sets it to 0 first.
    static int alive;
};
int Cell::alive = 0;

// Cells 1..n named "name1".."nameN", owned by the fixture.
struct Cells {
    // Fills both lists in step, so that entry i of one belongs to entry i of the other. The object
    // list holds plain pointers into owned, so a Cells object must outlive any use of the cells
    // through a row.
    explicit Cells(int n) {
        for (int i = 1; i <= n; ++i) {
            owned.push_back(std::make_unique<Cell>(i));
            list.AddTail(owned.back().get());
            names.AddTail(("name" + std::to_string(i)).c_str());
        }
    }
    std::vector<std::unique_ptr<Cell>> owned;
    CObList list;
    CStringList names;
};

// The cast is unchecked: it is valid for the cells made in this file and not for other objects,
// such as rows.
int IdOf(CObject* cell) {
    return static_cast<Cell*>(cell)->id;
}

// The table keeps rows it does not own; the test releases them like the reader does.
struct Table : MibTable {
    using MibTable::MibTable;
    // Runs before the base destructor, while GetRow still works. It deletes the rows but not their
    // cells, which belong to Cells, and it goes up to the row count, so a row stored under a
    // higher number would not be reached.
    ~Table() override {
        for (int i = 1; i <= rowCount; ++i) {
            CObject* row = nullptr;
            // Numbers without a row are skipped. After a replacement the count can be 3 with rows
            // at 1 and 3 and nothing at 2.
            if (GetRow(&row, i) == i)
                delete row;
        }
    }
};

TEST(MibTableTest, AddRowBuildsARowOnlyFromListsOfEqualLength) {
    struct Case {
        const char* name;
        int cells;
        int names;
        // The number of cells stored, or -1 for a refusal. An empty row therefore succeeds with 0,
        // and a caller must not read 0 as a failure.
        int expected;
        int rowCount;
    };
    const Case cases[] = {
        {"three cells", 3, 3, 3, 1},
        {"empty row", 0, 0, 0, 1},
        {"more names", 2, 3, -1, 0},
        {"more cells", 3, 2, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells(c.cells);
        // Cells makes lists of equal length, and these two loops bring the names to the wanted
        // one: 3 names are cut to 2 for "more cells", 2 are filled up to 3 for "more names".
        while (cells.names.GetCount() > c.names)
            cells.names.RemoveTail();
        while (cells.names.GetCount() < c.names)
            cells.names.AddTail("extra");
        // The 3 is the table's column count and sets no length for a row: the empty row below is
        // accepted as well.
        Table table(3);
        EXPECT_EQ(table.AddRow(&cells.list, &cells.names, 1), c.expected);
        EXPECT_EQ(table.GetRowCount(), c.rowCount);
        EXPECT_EQ(table.GetColumnCount(), 3);
        // The borrowed address is compared and not used as a row; it differs from null, so a miss
        // that cleared the pointer would be noticed too.
        CObject* row = reinterpret_cast<CObject*>(&table);  // sentinel: must stay on a miss
        if (c.rowCount == 0) {
            EXPECT_EQ(table.GetRow(&row, 1), -1);
            EXPECT_EQ(row, reinterpret_cast<CObject*>(&table));
            continue;
        }
        ASSERT_EQ(table.GetRow(&row, 1), 1);
        MibRow* built = static_cast<MibRow*>(row);
        ASSERT_EQ(built->GetCellCount(), c.cells);
        // Checks that cells and names stayed paired: position i must hold both cell i and "name"
        // followed by i.
        for (int i = 1; i <= c.cells; ++i) {
            CObject* cell = nullptr;
            CString name;
            ASSERT_EQ(built->GetCell(&cell, i), i);
            EXPECT_EQ(IdOf(cell), i);
            ASSERT_EQ(built->GetName(&name, i), i);
            EXPECT_EQ(std::string(name), "name" + std::to_string(i));
        }
    }
}

TEST(MibTableTest, AppendRowNumbersAfterTheRowCount) {
    Cells a(1), b(2), c(3);
    Table table(3);
    // The result is the number of cells, which equals the row number here because the three lists
    // hold 1, 2 and 3 cells. The loop below uses those lengths to tell the rows apart.
    EXPECT_EQ(table.AppendRow(&a.list, &a.names), 1);
    EXPECT_EQ(table.AppendRow(&b.list, &b.names), 2);
    EXPECT_EQ(table.AppendRow(&c.list, &c.names), 3);
    EXPECT_EQ(table.GetRowCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        CObject* row = nullptr;
        ASSERT_EQ(table.GetRow(&row, i), i);
        EXPECT_EQ(static_cast<MibRow*>(row)->GetCellCount(), i);
    }
    CObject* row = nullptr;
    // Valid numbers run from 1 to the count, so both neighbours of that range miss, and a miss
    // leaves the pointer as it was.
    EXPECT_EQ(table.GetRow(&row, 4), -1);
    EXPECT_EQ(table.GetRow(&row, 0), -1);
    EXPECT_EQ(row, nullptr);
}

// A row stored under a number already taken replaces the old one; the count still grows,
// so the next appended row goes after the count, not after the highest number.
TEST(MibTableTest, AddRowUnderATakenNumberReplacesAndStillCounts) {
    Cells first(1), second(2), third(3);
    Table table(3);
    ASSERT_EQ(table.AddRow(&first.list, &first.names, 1), 1);
    // The old row has to be fetched before it is replaced: afterwards the table no longer leads to
    // it, and it could not be deleted.
    CObject* replaced = nullptr;
    ASSERT_EQ(table.GetRow(&replaced, 1), 1);
    ASSERT_EQ(table.AddRow(&second.list, &second.names, 1), 2);
    delete replaced;  // the table does not own its rows
    // The count rises to 2 although number 1 is the one number in use, so it tells how many rows
    // were added and not how many can be fetched.
    EXPECT_EQ(table.GetRowCount(), 2);
    CObject* row = nullptr;
    ASSERT_EQ(table.GetRow(&row, 1), 1);
    EXPECT_EQ(static_cast<MibRow*>(row)->GetCellCount(), 2);
    EXPECT_EQ(table.GetRow(&row, 2), -1);
    // With the count at 2 the new row gets number 3 and number 2 stays empty. The 3 returned here
    // is the number of its cells.
    EXPECT_EQ(table.AppendRow(&third.list, &third.names), 3);
    EXPECT_EQ(table.GetRow(&row, 3), 3);
}

TEST(MibRowTest, KeyLookupsMatchTheDecimalTextExactly) {
    Cells cells(3);
    MibRow row;
    POSITION c = cells.list.GetHeadPosition();
    POSITION n = cells.names.GetHeadPosition();
    // Testing one position is enough because the lists are equally long. The order in which the
    // two arguments are evaluated does not matter, as each GetNext moves its own position.
    while (c)
        ASSERT_GT(row.AddCell(cells.names.GetNext(n), cells.list.GetNext(c)), 0);
    ASSERT_EQ(row.GetCellCount(), 3);

    struct Case {
        const char* key;
        int expected;
    };
    // Texts such as "01", "+2" and " 2" would pass if the key were read as a number. They must
    // miss, since the look-up compares the key's text with the stored one.
    const Case cases[] = {{"1", 1},   {"2", 2},   {"3", 3},   {"7", -1},  {"0", -1}, {"01", -1},
                          {" 2", -1}, {"+2", -1}, {"2 ", -1}, {"-1", -1}, {"", -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        CObject* cell = nullptr;
        // A visible start value, so that a miss which cleared or overwrote the name would show.
        CString name("untouched");
        EXPECT_EQ(row.GetCellByKey(&cell, k.key), k.expected);
        EXPECT_EQ(row.GetNameByKey(&name, k.key), k.expected);
        if (k.expected > 0) {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(IdOf(cell), k.expected);
            EXPECT_EQ(std::string(name), "name" + std::to_string(k.expected));
        } else {
            EXPECT_EQ(cell, nullptr);
            EXPECT_EQ(std::string(name), "untouched");
        }
    }
    // Look-ups by number follow the same rule at both ends and below zero: -1, with the out
    // parameters unchanged.
    for (int position : {0, 4, -1}) {
        SCOPED_TRACE(position);
        CObject* cell = nullptr;
        CString name("untouched");
        EXPECT_EQ(row.GetCell(&cell, position), -1);
        EXPECT_EQ(row.GetName(&name, position), -1);
        EXPECT_EQ(cell, nullptr);
        EXPECT_EQ(std::string(name), "untouched");
    }
    EXPECT_EQ(row.GetKind(), 1);
}

// The key of a position is its "%d" text, whichever form the caller takes it in.
TEST(MibRowTest, KeysAreTheDecimalTextOfThePosition) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // list needs elements of one type. Its text is also the longest, 11 characters with the sign.
    for (int position : {0, 1, 9, 10, 99, 100, 4096, -1, -10, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(position);
        const std::string expected = std::to_string(position);
        EXPECT_EQ(std::string(MibKeyText(position)), expected);
        EXPECT_EQ(std::string(MibKey(position)), expected);
    }
}

TEST(MibRowTest, FirstAndNextCellLeaveThePositionToTheCaller) {
    Cells cells(3);
    MibRow row;
    POSITION c = cells.list.GetHeadPosition();
    POSITION n = cells.names.GetHeadPosition();
    while (c)
        row.AddCell(cells.names.GetNext(n), cells.list.GetNext(c));

    CObject* cell = nullptr;
    ASSERT_EQ(row.GetFirstCell(&cell), 1);
    EXPECT_EQ(IdOf(cell), 1);
    int position = 1;
    // Returns the next position, 2, but leaves the caller's variable at 1. A caller that does not
    // store the result would get cell 2 again on the next call.
    ASSERT_EQ(row.GetNextCell(&cell, &position), 2);
    EXPECT_EQ(IdOf(cell), 2);
    EXPECT_EQ(position, 1);

    std::vector<int> walked;
    // The intended way to walk a row: the result is assigned back to position, which runs 1, 2, 3
    // and then -1 to end the loop.
    for (position = row.GetFirstCell(&cell); position != -1;
         position = row.GetNextCell(&cell, &position))
        walked.push_back(IdOf(cell));
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));

    MibRow empty;
    cell = nullptr;
    // An empty row gives -1 at once, so the same loop would end without entering its body.
    EXPECT_EQ(empty.GetFirstCell(&cell), -1);
    EXPECT_EQ(cell, nullptr);
}

TEST(MibRowTest, SetCellCountsWhatIsHeldAndAddCellFollowsTheCount) {
    // Cells on the stack, which a row must not delete. They are declared before the rows, so they
    // also outlive them.
    Cell a(1), b(2), c(3), d(4);
    {
        SCOPED_TRACE("set at 5 on an empty row, then add");
        MibRow row;
        EXPECT_EQ(row.SetCell(5, "five", &a), 5);
        EXPECT_EQ(row.GetCellCount(), 1);
        // The next position is the number of held cells plus one, not the highest position plus
        // one: with one cell at 5 the new one goes to 2, and position 1 stays empty.
        EXPECT_EQ(row.AddCell("two", &b), 2);
        CObject* cell = nullptr;
        EXPECT_EQ(row.GetCell(&cell, 2), 2);
        EXPECT_EQ(cell, &b);
        EXPECT_EQ(row.GetCell(&cell, 5), 5);
        EXPECT_EQ(cell, &a);
        EXPECT_EQ(row.GetCell(&cell, 1), -1);
    }
    {
        SCOPED_TRACE("replace at a held position");
        MibRow row;
        row.AddCell("one", &a);
        row.AddCell("two", &b);
        // Replacing swaps both cell and name and leaves the count at 2, so the next AddCell goes
        // to 3.
        EXPECT_EQ(row.SetCell(2, "new two", &c), 2);
        EXPECT_EQ(row.GetCellCount(), 2);
        CString name;
        EXPECT_EQ(row.GetName(&name, 2), 2);
        EXPECT_EQ(std::string(name), "new two");
        EXPECT_EQ(row.AddCell("three", &d), 3);
    }
    {
        // The next position is already taken: the maps no longer grow with the count.
        SCOPED_TRACE("add onto a position set before");
        MibRow row;
        EXPECT_EQ(row.SetCell(2, "two", &a), 2);
        // One cell is held, so the new one would go to 1 + 1 = 2, which is taken. AddCell reports
        // -1 and the count stays at 1.
        EXPECT_EQ(row.AddCell("added", &b), -1);
        EXPECT_EQ(row.GetCellCount(), 1);
    }
}

TEST(MibTableTest, NeitherContainerDeletesWhatItHolds) {
    Cell::alive = 0;
    // On the heap, so that the cells can be deleted before the last count is checked.
    auto* cells = new Cells(3);
    CObject* row = nullptr;
    {
        // The plain container, not the Table helper above: the helper's destructor would delete
        // the row, and the pointer used after this block would dangle.
        MibTable table(3);
        ASSERT_EQ(table.AppendRow(&cells->list, &cells->names), 3);
        ASSERT_EQ(table.GetRow(&row, 1), 1);
    }
    // The table is gone; its row and the cells are still there.
    EXPECT_EQ(static_cast<MibRow*>(row)->GetCellCount(), 3);
    // Deleting the row must leave its three cells alive; they go with the Cells object in the next
    // step.
    delete row;
    EXPECT_EQ(Cell::alive, 3);
    delete cells;
    EXPECT_EQ(Cell::alive, 0);
}

}  // namespace
