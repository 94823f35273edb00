// Adds, reads, modifies and deletes through the table classes, and the operations around
// them: ids, statuses, handles, text bounds, batches and the read-only table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <functional>

#include "tests/dbstore/db_fixture.h"
#include "tests/support/status_matchers.h"

namespace dbstore_test {
namespace {

using zent_test::NmdbIs;

// These tests drive the table classes as a caller would: fill the object's row buffer, call an
// operation, check its status, then compare the stored rows through separate SQL. The buffer is
// both input and output, holding key values, new column values, rows read and assigned ids, so
// what one call leaves there feeds the next. Reading goes through a handle from SetReadBy, which
// carries the selection and the position and which the caller ends with DestroyHndl. Errors come
// back as NMDB statuses, not as exceptions.
class TableOpsTest : public DbTest {
  protected:
    void SetUp() override {
        // The base class sets up the database that the attaches below open, so it has to run
        // first.
        DbTest::SetUp();
        ASSERT_THAT(groups_.SetPartitionMain(&setup_), NmdbIs(NMDB_OK))
            << groups_.GetLastErrorText();
        ASSERT_THAT(apps_.SetPartitionMain(&setup_), NmdbIs(NMDB_OK));
        // The buffer pointers are fetched once and used for the whole test, which relies on each
        // table object keeping its buffer in place.
        group_ = static_cast<SNmDbApplicationGroupMain*>(groups_.GetData());
        app_ = static_cast<SNmDbApplicationMain*>(apps_.GetData());
        ASSERT_NE(group_, nullptr);
        ASSERT_NE(app_, nullptr);
    }

    // Clears the whole group buffer, adds a row with the given tag and returns the id that AddNext
    // wrote back. Anything a test had prepared in the buffer is lost. The check is an EXPECT
    // because ASSERT macros need a function that returns void.
    LONG NewGroup(const char* tag) {
        std::memset(group_, 0, sizeof *group_);
        std::strcpy(group_->applGroupTag, tag);
        EXPECT_THAT(groups_.AddNext(), NmdbIs(NMDB_OK));
        return group_->applGroupId;
    }

    // Gives each stored group as id and tag, such as 1:A, in id order. It reads the table by SQL
    // and leaves the row buffer alone.
    std::vector<std::string> GroupTags() {
        return Query(
            "SELECT applGroupId || ':' || applGroupTag FROM application_group "
            "ORDER BY applGroupId");
    }

    CNmDb3Setup setup_{1};
    CNmDb2ApplicationGroup groups_;
    CNmDb2Application apps_;
    SNmDbApplicationGroupMain* group_ = nullptr;
    SNmDbApplicationMain* app_ = nullptr;
};

TEST_F(TableOpsTest, AddNextAssignsIdsFromOneNeverReusedAndWritesThemBack) {
    group_->applGroupId = 99;  // ignored: AddNext always assigns
    std::strcpy(group_->applGroupTag, "A");
    ASSERT_THAT(groups_.AddNext(), NmdbIs(NMDB_OK));
    EXPECT_EQ(group_->applGroupId, 1);
    EXPECT_EQ(NewGroup("B"), 2);
    EXPECT_EQ(NewGroup("C"), 3);
    group_->applGroupId = 3;
    ASSERT_THAT(groups_.DeleteUsing(1), NmdbIs(NMDB_OK));
    // The highest id, 3, was just deleted, yet the next one is 4: numbering remembers ids already
    // given and does not restart from the largest id stored.
    EXPECT_EQ(NewGroup("D"), 4);
    // Each table has its own sequence.
    EXPECT_EQ(AddApplication("APP", 1), 1);
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"1:A", "2:B", "4:D"}));
}

TEST_F(TableOpsTest, AddUsesAPositiveIdAsGivenAndAssignsOtherwise) {
    std::strcpy(group_->applGroupTag, "GIVEN");
    group_->applGroupId = 40;
    ASSERT_THAT(groups_.Add(), NmdbIs(NMDB_OK));
    EXPECT_EQ(group_->applGroupId, 40);
    std::strcpy(group_->applGroupTag, "SECOND");
    // Add takes 40 as given because it is positive, and refuses it instead of replacing the row.
    // The tag stays in the buffer, so the next Add can store it under another id.
    EXPECT_THAT(groups_.Add(), NmdbIs(NMDB_DUPLICATE));  // 40 is taken now
    group_->applGroupId = 0;
    ASSERT_THAT(groups_.Add(), NmdbIs(NMDB_OK));
    // An id given by the caller moves the numbering forward: after 40 the next assigned id is 41.
    EXPECT_EQ(group_->applGroupId, 41);
    std::strcpy(group_->applGroupTag, "THIRD");
    // A negative id counts as not given, just like zero, so this row gets 42.
    group_->applGroupId = -5;
    ASSERT_THAT(groups_.Add(), NmdbIs(NMDB_OK));
    EXPECT_EQ(group_->applGroupId, 42);
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"40:GIVEN", "41:SECOND", "42:THIRD"}));
}

TEST_F(TableOpsTest, ExhaustedIdSpaceIsRefusedWithoutLeavingARow) {
    std::strcpy(group_->applGroupTag, "LAST");
    // INT32_MAX is the largest id that fits; the next would be 2147483648, so both assigning and
    // reserving an id must fail.
    group_->applGroupId = INT32_MAX;
    ASSERT_THAT(groups_.Add(), NmdbIs(NMDB_OK));
    std::strcpy(group_->applGroupTag, "BEYOND");
    EXPECT_THAT(groups_.AddNext(), NmdbIs(NMDB_BAD_ID));
    LONG reserved = 0;
    EXPECT_THAT(groups_.ReserveId(&reserved), NmdbIs(NMDB_BAD_ID));
    EXPECT_EQ(GroupTags(), std::vector<std::string>{"2147483647:LAST"});
}

TEST_F(TableOpsTest, ReadGivesRowsThenNoMoreRowsRepeatedly) {
    // On an empty table the result is the ending status alone, with no ids before it.
    auto empty = ReadAll(groups_, 0, 0, [] {});
    EXPECT_EQ(empty, std::vector<LONG>{NMDB_NO_MORE_ROWS});

    NewGroup("A");
    NewGroup("B");
    // Key 0 selects without a key value and 0xFFFFFFFF sets no practical row limit, so this handle
    // covers the whole table. Errors in the selection show up in the handle's status.
    CNmDbHndl* handle = groups_.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(handle, nullptr);
    EXPECT_THAT(handle->GetStatus(), NmdbIs(NMDB_OK));
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_STREQ(group_->applGroupTag, "A");
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_STREQ(group_->applGroupTag, "B");
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_NO_MORE_ROWS));
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_NO_MORE_ROWS));
    // The buffer keeps the last row read.
    EXPECT_STREQ(group_->applGroupTag, "B");
    handle->DestroyHndl();
}

TEST_F(TableOpsTest, MaxRowsLimitsTheSelection) {
    for (const char* tag : {"A", "B", "C"}) {
        NewGroup(tag);
    }
    CNmDbHndl* handle = groups_.SetReadBy(0, 0, 2);
    ASSERT_NE(handle, nullptr);
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    // The limit of 2 ends the rows with the same status as a real end, although C is still in the
    // table.
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_NO_MORE_ROWS));
    handle->DestroyHndl();
}

TEST_F(TableOpsTest, ModifyUsingChangesTheSelectedRowsButNeverTheirIds) {
    const LONG a = NewGroup("A");
    NewGroup("B");
    // The buffer supplies both the key and the new values. NewGroup left the id of B in it, so the
    // id of A has to be put back before modifying by key 1.
    group_->applGroupId = a;
    std::strcpy(group_->applGroupTag, "A2");
    std::strcpy(group_->integrationDll, "c:\\new.dll");
    ASSERT_THAT(groups_.ModifyUsing(1), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applGroupId, applGroupTag, integrationDll FROM application_group "
                    "ORDER BY applGroupId"),
              (std::vector<std::string>{"1|A2|c:\\new.dll", "2|B|"}));

    // Modifying an id that has no row reports NMDB_NOT_FOUND and does not insert one.
    group_->applGroupId = 77;
    EXPECT_THAT(groups_.ModifyUsing(1), NmdbIs(NMDB_NOT_FOUND));

    // Modify by tag: the row with the tag takes the buffer's values, its id stays.
    NewGroup("C");
    std::strcpy(group_->applGroupTag, "B");
    std::strcpy(group_->integrationDll, "c:\\b.dll");
    // Key 2 selects by tag, so this id, which belongs to A2, is neither used for the search nor
    // stored: the changed row keeps id 2.
    group_->applGroupId = 1;
    ASSERT_THAT(groups_.ModifyUsing(2), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applGroupId, applGroupTag, integrationDll FROM application_group "
                    "ORDER BY applGroupId"),
              (std::vector<std::string>{"1|A2|c:\\new.dll", "2|B|c:\\b.dll", "3|C|"}));
    // A tag names one group: giving C's row the tag B is refused and changes nothing.
    group_->applGroupId = 3;
    // The buffer still holds the tag B from the previous step, and id 3 selects C's row, so the
    // update would give two groups the same tag.
    EXPECT_THAT(groups_.ModifyUsing(1), NmdbIs(NMDB_DUPLICATE));
    EXPECT_EQ(Query("SELECT applGroupTag FROM application_group ORDER BY applGroupId"),
              (std::vector<std::string>{"A2", "B", "C"}));
}

TEST_F(TableOpsTest, DeleteUsingRemovesExactlyTheSelectedRows) {
    const LONG g1 = NewGroup("G1");
    const LONG g2 = NewGroup("G2");
    AddApplication("A", g1);
    AddApplication("B", g2);
    AddApplication("C", g1);

    app_->applGroupId = g1;
    // For applications key 2 is the group id, so one call deletes both A and C. Repeating it finds
    // nothing left and says so.
    ASSERT_THAT(apps_.DeleteUsing(2), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applTag FROM application"), std::vector<std::string>{"B"});
    EXPECT_THAT(apps_.DeleteUsing(2), NmdbIs(NMDB_NOT_FOUND));

    std::strcpy(group_->applGroupTag, "G2");
    // Deleting by tag succeeds although application B still carries the id of G2: the delete
    // neither checks for applications nor removes them.
    ASSERT_THAT(groups_.DeleteUsing(2), NmdbIs(NMDB_OK));
    EXPECT_EQ(GroupTags(), std::vector<std::string>{"1:G1"});
}

TEST_F(TableOpsTest, OpenHandleSurvivesWritesAndResetSelectsAfresh) {
    for (const char* tag : {"A", "B", "C"}) {
        NewGroup(tag);
    }
    CNmDbHndl* handle = groups_.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(handle, nullptr);
    ASSERT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_STREQ(group_->applGroupTag, "A");

    // Writes through this object, another object, while the handle is open.
    std::strcpy(group_->applGroupTag, "A-MODIFIED");
    // The last read left id 1 in the buffer, so key 1 finds the row just read and only its tag
    // differs.
    ASSERT_THAT(groups_.ModifyUsing(1), NmdbIs(NMDB_OK));
    // This overwrites the buffer that the open handle reads into, but the position belongs to the
    // handle, so reading goes on with B.
    NewGroup("D");
    {
        CNmDb2ApplicationGroup other;
        ASSERT_THAT(other.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
        // A second table object has its own buffer, so group_ is not touched. Id 3 is C.
        static_cast<SNmDbApplicationGroupMain*>(other.GetData())->applGroupId = 3;
        ASSERT_THAT(other.DeleteUsing(1), NmdbIs(NMDB_OK));
    }

    // The handle returns the rows as they were selected.
    std::vector<std::string> seen;
    while (groups_.Read(handle) == NMDB_OK) {
        seen.push_back(group_->applGroupTag);
    }
    // C is returned although it has been deleted, and D is missing because it was added after the
    // selection.
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C"}));

    ASSERT_THAT(groups_.ResetReadBy(handle), NmdbIs(NMDB_OK));
    seen.clear();
    while (groups_.Read(handle) == NMDB_OK) {
        seen.push_back(group_->applGroupTag);
    }
    // The reset runs the selection again from its first row, so the new tag of A and the added D
    // appear and C is gone.
    EXPECT_EQ(seen, (std::vector<std::string>{"A-MODIFIED", "B", "D"}));
    handle->DestroyHndl();
}

TEST_F(TableOpsTest, CurrentRowOperationsActOnTheRowLastRead) {
    for (const char* tag : {"A", "B", "C"}) {
        NewGroup(tag);
    }
    CNmDbHndl* handle = groups_.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(handle, nullptr);
    EXPECT_THAT(groups_.ModifyCurrent(handle), NmdbIs(NMDB_BAD_HANDLE));  // nothing read yet
    EXPECT_THAT(groups_.DeleteCurrent(handle), NmdbIs(NMDB_BAD_HANDLE));
    ASSERT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    // The second read makes B the current row, the one that ModifyCurrent acts on.
    ASSERT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    std::strcpy(group_->applGroupTag, "B2");
    group_->applGroupId = 1;  // the id in the buffer does not redirect the update
    EXPECT_THAT(groups_.ModifyCurrent(handle), NmdbIs(NMDB_OK));
    ASSERT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_THAT(groups_.DeleteCurrent(handle), NmdbIs(NMDB_OK));
    // Deleting the current row leaves none, so a second delete is refused until another row is
    // read.
    EXPECT_THAT(groups_.DeleteCurrent(handle), NmdbIs(NMDB_BAD_HANDLE));
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_NO_MORE_ROWS));
    // Running past the end does not provide a current row either.
    EXPECT_THAT(groups_.ModifyCurrent(handle), NmdbIs(NMDB_BAD_HANDLE));
    handle->DestroyHndl();
    // The update went to id 2, the row last read, even though the buffer said 1. C was removed by
    // DeleteCurrent.
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"1:A", "2:B2"}));
}

TEST_F(TableOpsTest, TextFieldsAreBoundedByTheirWidths) {
    // Every text field filled to its last byte, without a NUL.
    std::memset(app_, 0, sizeof *app_);
    std::memset(app_->applTag, 'T', sizeof app_->applTag);
    std::memset(app_->bitMap, 'B', sizeof app_->bitMap);
    std::memset(app_->menuItemStr, 'M', sizeof app_->menuItemStr);
    std::memset(app_->menuHelp, 'H', sizeof app_->menuHelp);
    std::memset(app_->lineArgs, 'L', sizeof app_->lineArgs);
    std::memset(app_->separator, 'S', sizeof app_->separator);
    app_->applGroupId = 1;
    ASSERT_THAT(apps_.AddNext(), NmdbIs(NMDB_OK));
    // With no NUL to stop at, each text must end at its own field's width, for example 32 for
    // applTag and 4 for separator. A copy that looked for a terminator would run on into the next
    // field.
    EXPECT_EQ(Query("SELECT length(applTag), length(bitMap), length(menuItemStr), "
                    "length(menuHelp), length(lineArgs), length(separator) FROM application"),
              std::vector<std::string>{"32|128|50|128|128|4"});

    // Longer texts written by other means come back cut, each in its own field.
    const std::string longTag(100, 'x');
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
    // Waits up to 2000 milliseconds for a lock held by another connection instead of failing at
    // once.
    sqlite3_busy_timeout(db, 2000);
    ASSERT_EQ(
        sqlite3_exec(
            db,
            ("UPDATE application SET applTag = '" + longTag + "', separator = 'abcdefgh'").c_str(),
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    // Filling the buffer with nonzero bytes means the read has to write the terminators itself; a
    // zeroed buffer would hide a missing one.
    std::memset(app_, 0x7f, sizeof *app_);
    app_->applId = 1;
    ASSERT_THAT(apps_.ReadBy(1), NmdbIs(NMDB_OK));
    // Of the 100 characters stored, 32 come back, and of abcdefgh the separator keeps abcd. bitMap
    // still reads as 128 letters B, so the cut text did not spill into it.
    EXPECT_EQ(std::string(app_->applTag), std::string(32, 'x'));
    EXPECT_EQ(std::string(app_->bitMap), std::string(128, 'B'));
    EXPECT_EQ(std::string(app_->separator), "abcd");
    EXPECT_EQ(app_->applGroupId, 1);
}

TEST_F(TableOpsTest, NumbersKeepTheirWidthsAndSigns) {
    std::memset(app_, 0, sizeof *app_);
    app_->applGroupId = -7;
    app_->tarnlinkVersion = -300;
    app_->menuSelector = 1;
    app_->flags = INT32_MIN;
    ASSERT_THAT(apps_.AddNext(), NmdbIs(NMDB_OK));
    const LONG id = app_->applId;
    // Clearing the buffer between writing and reading ensures that the values checked below come
    // from the database.
    std::memset(app_, 0, sizeof *app_);
    app_->applId = id;
    ASSERT_THAT(apps_.ReadBy(1), NmdbIs(NMDB_OK));
    EXPECT_EQ(app_->applGroupId, -7);
    EXPECT_EQ(app_->tarnlinkVersion, -300);
    EXPECT_EQ(app_->menuSelector, 1);
    EXPECT_EQ(app_->flags, INT32_MIN);

    CNmDb2ApplicationType types;
    ASSERT_THAT(types.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    auto* type = static_cast<SNmDbApplicationTypeMain*>(types.GetData());
    *type = {5, -32768, 32767};
    ASSERT_THAT(types.Add(), NmdbIs(NMDB_OK));
    *type = {};
    type->applGroupId = 5;
    ASSERT_THAT(types.ReadBy(1), NmdbIs(NMDB_OK));
    // The 16-bit columns are tested at both ends of their range, where a wrong width or a lost
    // sign would show.
    EXPECT_EQ(type->type, -32768);
    EXPECT_EQ(type->subType, 32767);
}

TEST_F(TableOpsTest, BadKeysSortsAndHandlesAreStatuses) {
    NewGroup("A");
    struct Case {
        const char* name;
        int key;
        int sort;
        LONG expected;
    };
    const Case cases[] = {
        {"undefined key 3", 3, 0, NMDB_BAD_KEY},
        {"negative key", -1, 0, NMDB_BAD_KEY},
        {"undefined sort", 0, 2, NMDB_BAD_SORT},
        {"negative sort", 1, -1, NMDB_BAD_SORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Even a bad key or sort yields a handle. The error is kept in it, returned again by Read
        // and ResetReadBy, and the handle still has to be destroyed.
        CNmDbHndl* handle = groups_.SetReadBy(c.key, c.sort, 0xFFFFFFFF);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->GetStatus(), c.expected);
        EXPECT_EQ(groups_.Read(handle), c.expected);
        EXPECT_EQ(groups_.ResetReadBy(handle), c.expected);
        handle->DestroyHndl();
    }
    // Operations that need no handle return the bad key status directly.
    EXPECT_THAT(groups_.DeleteUsing(3), NmdbIs(NMDB_BAD_KEY));
    EXPECT_THAT(groups_.ModifyUsing(4), NmdbIs(NMDB_BAD_KEY));
    EXPECT_THAT(groups_.ReadBy(9), NmdbIs(NMDB_BAD_KEY));
    EXPECT_THAT(groups_.Read(nullptr), NmdbIs(NMDB_BAD_HANDLE));
    EXPECT_THAT(groups_.ResetReadBy(nullptr), NmdbIs(NMDB_BAD_HANDLE));
    EXPECT_THAT(groups_.ModifyCurrent(nullptr), NmdbIs(NMDB_BAD_HANDLE));
    EXPECT_THAT(groups_.DeleteCurrent(nullptr), NmdbIs(NMDB_BAD_HANDLE));

    // A handle of the application table read through the group table.
    CNmDbHndl* foreign = apps_.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(foreign, nullptr);
    // A handle belongs to the table it was opened on. Reading it here is refused, because the
    // group buffer has a different layout from an application row.
    EXPECT_THAT(groups_.Read(foreign), NmdbIs(NMDB_BAD_HANDLE));
    EXPECT_THAT(groups_.DeleteCurrent(foreign), NmdbIs(NMDB_BAD_HANDLE));
    foreign->DestroyHndl();
    EXPECT_EQ(GroupTags(), std::vector<std::string>{"1:A"});
}

TEST_F(TableOpsTest, HandleMayOutliveItsTableObject) {
    NewGroup("A");
    CNmDbHndl* handle = nullptr;
    {
        CNmDb2ApplicationGroup shortLived;
        ASSERT_THAT(shortLived.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
        // The table object is destroyed at the end of this block, so the handle must not depend on
        // it for its rows.
        handle = shortLived.SetReadBy(0, 0, 0xFFFFFFFF);
    }
    ASSERT_NE(handle, nullptr);
    // Another object of the same table may go on reading it.
    EXPECT_THAT(groups_.Read(handle), NmdbIs(NMDB_OK));
    EXPECT_STREQ(group_->applGroupTag, "A");
    handle->DestroyHndl();
}

TEST_F(TableOpsTest, IdOperations) {
    LONG id = 0;
    EXPECT_THAT(groups_.GetId(nullptr), NmdbIs(NMDB_BAD_ID));
    EXPECT_THAT(groups_.PutId(0), NmdbIs(NMDB_BAD_ID));
    EXPECT_THAT(groups_.PutId(-1), NmdbIs(NMDB_BAD_ID));
    // PutId just sets the id in the buffer. It does not advance the numbering, since the group
    // added below still gets id 1.
    ASSERT_THAT(groups_.PutId(12), NmdbIs(NMDB_OK));
    EXPECT_EQ(group_->applGroupId, 12);
    ASSERT_THAT(groups_.GetId(&id), NmdbIs(NMDB_OK));
    EXPECT_EQ(id, 12);

    // A reserved id is never handed out by AddNext, and WriteOne can store under it.
    NewGroup("A");  // id 1
    LONG reserved = 0;
    ASSERT_THAT(groups_.ReserveId(&reserved), NmdbIs(NMDB_OK));
    EXPECT_EQ(reserved, 2);
    // The reserved 2 is skipped even though no row uses it yet.
    EXPECT_EQ(NewGroup("B"), 3);
    std::strcpy(group_->applGroupTag, "RESERVED");
    ASSERT_THAT(groups_.PutId(reserved), NmdbIs(NMDB_OK));
    ASSERT_THAT(groups_.WriteOne(), NmdbIs(NMDB_OK));
    std::strcpy(group_->applGroupTag, "REWRITTEN");
    // A second WriteOne under the same id replaces the row, where Add would report a duplicate.
    // Neither write here needs a surrounding batch.
    ASSERT_THAT(groups_.WriteOne(), NmdbIs(NMDB_OK));
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"1:A", "2:REWRITTEN", "3:B"}));
    group_->applGroupId = 0;
    // WriteOne does not assign ids as Add does, so an id of zero is refused.
    EXPECT_THAT(groups_.WriteOne(), NmdbIs(NMDB_BAD_ID));

    // Tables without ids have no id operations.
    CNmDb2ApplicationObject objects;
    // The attach succeeds, so the refusals below come from the table having no ids, not from a
    // missing connection.
    ASSERT_THAT(objects.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    EXPECT_THAT(objects.GetId(&id), NmdbIs(NMDB_NOT_SUPPORTED));
    EXPECT_THAT(objects.PutId(5), NmdbIs(NMDB_NOT_SUPPORTED));
    EXPECT_THAT(objects.ReserveId(&id), NmdbIs(NMDB_NOT_SUPPORTED));
    EXPECT_THAT(objects.WriteOneStart(), NmdbIs(NMDB_NOT_SUPPORTED));
    EXPECT_THAT(objects.WriteOne(), NmdbIs(NMDB_NOT_SUPPORTED));
    EXPECT_THAT(objects.WriteOneFinish(), NmdbIs(NMDB_NOT_SUPPORTED));
}

TEST_F(TableOpsTest, BatchesCommitTogetherOrRollBack) {
    EXPECT_THAT(groups_.AddOneFinish(), NmdbIs(NMDB_BAD_SEQUENCE));
    ASSERT_THAT(groups_.AddOneStart(), NmdbIs(NMDB_OK));
    EXPECT_THAT(groups_.AddOneStart(), NmdbIs(NMDB_BAD_SEQUENCE));
    EXPECT_THAT(apps_.AddOneStart(), NmdbIs(NMDB_BAD_SEQUENCE));  // one batch per connection
    std::strcpy(group_->applGroupTag, "ONE");
    ASSERT_THAT(groups_.AddOne(), NmdbIs(NMDB_OK));
    EXPECT_EQ(group_->applGroupId, 1);
    std::strcpy(group_->applGroupTag, "TWO");
    // The buffer still holds id 1 from the first row, yet this row gets 2: AddOne assigns an id
    // regardless of the one in the buffer.
    ASSERT_THAT(groups_.AddOne(), NmdbIs(NMDB_OK));
    // The rows written so far are invisible here because the query does not take part in the open
    // batch and sees committed rows alone.
    EXPECT_TRUE(GroupTags().empty());  // not committed yet
    ASSERT_THAT(groups_.AddOneFinish(), NmdbIs(NMDB_OK));
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"1:ONE", "2:TWO"}));

    {
        CNmDb2ApplicationGroup abandoned;
        ASSERT_THAT(abandoned.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
        // The block ends without WriteOneFinish, so destroying the object has to roll back row 9
        // and end the batch.
        ASSERT_THAT(abandoned.WriteOneStart(), NmdbIs(NMDB_OK));
        auto* row = static_cast<SNmDbApplicationGroupMain*>(abandoned.GetData());
        row->applGroupId = 9;
        std::strcpy(row->applGroupTag, "LOST");
        ASSERT_THAT(abandoned.WriteOne(), NmdbIs(NMDB_OK));
    }
    EXPECT_EQ(GroupTags(), (std::vector<std::string>{"1:ONE", "2:TWO"}));
    // Starting a batch would give NMDB_BAD_SEQUENCE if the abandoned one still occupied the
    // connection.
    EXPECT_THAT(groups_.WriteOneStart(), NmdbIs(NMDB_OK));  // the abandoned batch is gone
    EXPECT_THAT(groups_.WriteOneFinish(), NmdbIs(NMDB_OK));
}

TEST_F(TableOpsTest, PartitionsOtherThanTheDefaultAreNotSupported) {
    CNmDb2ApplicationGroup table;
    EXPECT_THAT(table.SetPartition("ARCHIVE"), NmdbIs(NMDB_NOT_SUPPORTED));
    // An empty name and a null name both mean the default partition.
    EXPECT_THAT(table.SetPartition(""), NmdbIs(NMDB_OK));
    EXPECT_THAT(table.SetPartition(nullptr), NmdbIs(NMDB_OK));
    EXPECT_THAT(table.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));  // again: harmless

    // The bare base class has no table: it refuses, it does not crash.
    CNmDb2Obj bare;
    EXPECT_EQ(bare.GetData(), nullptr);
    EXPECT_THAT(bare.SetPartitionMain(nullptr), NmdbIs(NMDB_NOT_SUPPORTED));
    // An object without a table still returns a handle, so callers can check its status as usual,
    // and it must be destroyed like any other.
    CNmDbHndl* handle = bare.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle->GetStatus(), NMDB_OK);
    EXPECT_THAT(bare.Read(handle), NmdbIs(NMDB_BAD_HANDLE));
    handle->DestroyHndl();
    // Adding reports the missing attachment, whereas GetId below reports that the object has no id
    // at all.
    EXPECT_THAT(bare.AddNext(), NmdbIs(NMDB_NOT_ATTACHED));
    LONG id = 0;
    EXPECT_THAT(bare.GetId(&id), NmdbIs(NMDB_NOT_SUPPORTED));
}

TEST_F(TableOpsTest, SubtypeTableRefusesEveryWrite) {
    // The table is filled through LoadSubtypes, since the table class itself refuses writes.
    dbstore::LoadSubtypes({{1, 0, "SERVER", "ANY"}}, true);
    CNmDb2NObjSubType subtypes;
    ASSERT_THAT(subtypes.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    auto* row = static_cast<SNmDbNObjSubTypeMain*>(subtypes.GetData());
    *row = {};
    row->type = 1;
    std::strcpy(row->typeName, "CHANGED");

    CNmDbHndl* handle = subtypes.SetReadBy(1, 0);
    ASSERT_NE(handle, nullptr);
    // A row is read first so that ModifyCurrent and DeleteCurrent have a current row; their
    // refusal is then due to the table and not to the handle.
    ASSERT_THAT(subtypes.Read(handle), NmdbIs(NMDB_OK));
    // The finish calls are made without a start. On a writable table that gives NMDB_BAD_SEQUENCE,
    // so the expected status shows that the read-only rule is checked first.
    const std::pair<const char*, std::function<LONG()>> writes[] = {
        {"Add", [&] { return subtypes.Add(); }},
        {"AddNext", [&] { return subtypes.AddNext(); }},
        {"ModifyUsing", [&] { return subtypes.ModifyUsing(1); }},
        {"ModifyCurrent", [&] { return subtypes.ModifyCurrent(handle); }},
        {"DeleteUsing", [&] { return subtypes.DeleteUsing(1); }},
        {"DeleteCurrent", [&] { return subtypes.DeleteCurrent(handle); }},
        {"AddOneStart", [&] { return subtypes.AddOneStart(); }},
        {"AddOne", [&] { return subtypes.AddOne(); }},
        {"AddOneFinish", [&] { return subtypes.AddOneFinish(); }},
        {"WriteOneStart", [&] { return subtypes.WriteOneStart(); }},
        {"WriteOne", [&] { return subtypes.WriteOne(); }},
        {"WriteOneFinish", [&] { return subtypes.WriteOneFinish(); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // The read above replaced the name in the buffer with the stored one. Setting it again
        // before each call makes a write that slipped through visible in the final query.
        std::strcpy(row->typeName, "CHANGED");
        EXPECT_THAT(write(), NmdbIs(NMDB_READ_ONLY));
    }
    handle->DestroyHndl();
    EXPECT_EQ(Query("SELECT type, subType, typeName, subTypeName FROM nobj_subtype"),
              std::vector<std::string>{"1|0|SERVER|ANY"});
}

}  // namespace
}  // namespace dbstore_test
