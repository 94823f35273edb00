// Each table's key numbers select the rows whose key fields equal the buffer's, in the
// table's sort orders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/dbstore/db_fixture.h"
#include "tests/support/status_matchers.h"

namespace dbstore_test {
namespace {

using zent_test::NmdbIs;

// One query and the rows it must give. The buffer is zeroed before setKeys runs, so a key field it
// leaves alone is 0.
template <typename Buffer>
struct KeyCase {
    const char* name;
    int key;
    int sort;
    std::function<void(Buffer*)> setKeys;  // fills the key fields before the query
    std::vector<std::string> expected;     // rows in the order Read returns them
};

// Runs every case against `table`, describing each row read with `describe`.
template <typename Table, typename Buffer>
void RunKeyCases(Table& table, const std::vector<KeyCase<Buffer>>& cases,
                 std::function<std::string(const Buffer&)> describe) {
    // Keys go in and rows come out through this one buffer, which belongs to the table object.
    auto* buffer = static_cast<Buffer*>(table.GetData());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the keys and the last row of the case before, so that no case depends on its
        // place in the list.
        std::memset(buffer, 0, sizeof *buffer);
        c.setKeys(buffer);
        std::vector<std::string> rows;
        // The lambda runs after each successful Read and turns the row into text at once, because
        // the next Read reuses the buffer.
        const auto statuses =
            ReadAll(table, c.key, c.sort, [&] { rows.push_back(describe(*buffer)); });
        EXPECT_EQ(rows, c.expected);
        // ReadAll returns no statuses when it gets no handle, and back() on an empty vector is
        // undefined.
        ASSERT_FALSE(statuses.empty());
        // Reading must end because the rows ran out, not through an error or ReadAll's limit of
        // 10000. A case that expects no rows still has this one status.
        EXPECT_THAT(statuses.back(), NmdbIs(NMDB_NO_MORE_ROWS));
    }
}

class KeysTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // Made after the base SetUp, which creates the database, and kept for the whole test so
        // that the connection stays open between table objects. As a member of the derived class
        // it is destroyed before prefix_.
        setup_ = std::make_unique<CNmDb3Setup>(1);
    }
    std::unique_ptr<CNmDb3Setup> setup_;
};

TEST_F(KeysTest, Applications) {
    // id: (tag, group, flags)
    AddApplication("X", 1, 5);  // 1
    AddApplication("Y", 2, 1);  // 2
    AddApplication("X", 2, 3);  // 3
    AddApplication("Z", 1, 1);  // 4
    CNmDb2Application apps;
    ASSERT_THAT(apps.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    using B = SNmDbApplicationMain;
    // The numbers are the key, then the sort. Ties go by id: sort 1 sees groups 1, 2, 2, 1 for ids
    // 1 to 4 and gives 1, 4, 2, 3; sort 2 sees flags 5, 1, 3, 1 and gives 2, 4, 3, 1. A key
    // narrows the rows before the sort: tag "X" leaves ids 1 and 3 with flags 5 and 3, so sort 2
    // gives 3, 1.
    const std::vector<KeyCase<B>> cases = {
        {"all by id", 0, 0, [](B*) {}, {"1", "2", "3", "4"}},
        {"all by group", 0, 1, [](B*) {}, {"1", "4", "2", "3"}},
        {"all by flags", 0, 2, [](B*) {}, {"2", "4", "3", "1"}},
        {"id", 1, 0, [](B* b) { b->applId = 3; }, {"3"}},
        {"missing id", 1, 0, [](B* b) { b->applId = 99; }, {}},
        {"group", 2, 0, [](B* b) { b->applGroupId = 2; }, {"2", "3"}},
        {"group by flags", 2, 2, [](B* b) { b->applGroupId = 1; }, {"4", "1"}},
        {"tag", 4, 0, [](B* b) { std::strcpy(b->applTag, "X"); }, {"1", "3"}},
        {"tag by flags", 4, 2, [](B* b) { std::strcpy(b->applTag, "X"); }, {"3", "1"}},
        {"tag is case-sensitive", 4, 0, [](B* b) { std::strcpy(b->applTag, "x"); }, {}},
    };
    RunKeyCases<CNmDb2Application, B>(apps, cases,
                                      [](const B& b) { return std::to_string(b.applId); });
}

TEST_F(KeysTest, ApplicationGroups) {
    AddGroup("B");   // 1
    AddGroup("A");   // 2
    AddGroup("C");   // 3
    AddGroup("A0");  // 4
    CNmDb2ApplicationGroup groups;
    ASSERT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    using B = SNmDbApplicationGroupMain;
    // A group tag names one group: a second "A" is refused.
    std::strcpy(static_cast<B*>(groups.GetData())->applGroupTag, "A");
    // The refused row must leave nothing behind: the first case below still finds just four
    // groups.
    EXPECT_THAT(groups.AddNext(), NmdbIs(NMDB_DUPLICATE));
    auto describe = [](const B& b) { return std::to_string(b.applGroupId) + b.applGroupTag; };
    // Each expected string is the id followed by the tag, so "4A0" is id 4 with tag "A0". Looking
    // up "A" gives 2A alone, which shows that a tag is matched whole and not as a prefix.
    const std::vector<KeyCase<B>> cases = {
        {"all by id", 0, 0, [](B*) {}, {"1B", "2A", "3C", "4A0"}},
        {"all by tag", 0, 1, [](B*) {}, {"2A", "4A0", "1B", "3C"}},
        {"id", 1, 0, [](B* b) { b->applGroupId = 2; }, {"2A"}},
        {"tag", 2, 0, [](B* b) { std::strcpy(b->applGroupTag, "A"); }, {"2A"}},
        {"missing tag", 2, 0, [](B* b) { std::strcpy(b->applGroupTag, "Q"); }, {}},
    };
    RunKeyCases<CNmDb2ApplicationGroup, B>(groups, cases, describe);
}

TEST_F(KeysTest, GroupTypes) {
    CNmDb2ApplicationType types;
    ASSERT_THAT(types.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    using B = SNmDbApplicationTypeMain;
    auto* buffer = static_cast<B*>(types.GetData());
    // Added out of order, so that the sorted results can't come from insertion order, and with {2,
    // 5, 0} twice, because this table accepts repeated rows.
    for (const B& row : {B{2, 5, 0}, B{1, 7, 3}, B{1, 5, 2}, B{2, 5, 0}, B{1, 5, 1}}) {
        *buffer = row;
        ASSERT_THAT(types.Add(), NmdbIs(NMDB_OK));
    }
    auto describe = [](const B& b) {
        return std::to_string(b.applGroupId) + "/" + std::to_string(b.type) + "/" +
               std::to_string(b.subType);
    };
    // Rows sort by group, then type, then subtype. Key 4 ignores the group: it is 0 in the buffer,
    // yet rows of group 2 are found.
    const std::vector<KeyCase<B>> cases = {
        {"all", 0, 0, [](B*) {}, {"1/5/1", "1/5/2", "1/7/3", "2/5/0", "2/5/0"}},
        {"group", 1, 0, [](B* b) { b->applGroupId = 1; }, {"1/5/1", "1/5/2", "1/7/3"}},
        {"type and subtype",
         4,
         0,
         [](B* b) {
             b->type = 5;
             // Zero is a value to match, not a wildcard: 1/5/1 and 1/5/2 also have type 5 but stay
             // out.
             b->subType = 0;
         },
         {"2/5/0", "2/5/0"}},
        {"type with another subtype",
         4,
         0,
         [](B* b) {
             b->type = 5;
             b->subType = 9;
         },
         {}},
    };
    RunKeyCases<CNmDb2ApplicationType, B>(types, cases, describe);

    // One sort order only; key 2 and 3 are not keys of this table.
    for (auto [key, sort, expected] :
         {std::tuple{0, 1, NMDB_BAD_SORT}, std::tuple{2, 0, NMDB_BAD_KEY},
          std::tuple{3, 0, NMDB_BAD_KEY}}) {
        // A refused query still returns a handle. The reason is in its status, and the handle has
        // to be destroyed like any other.
        CNmDbHndl* handle = types.SetReadBy(key, sort, 0xFFFFFFFF);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->GetStatus(), expected) << key << "/" << sort;
        handle->DestroyHndl();
    }

    // Delete by group removes that group's rows only.
    buffer->applGroupId = 1;
    // DeleteUsing takes a key number and reads that key's fields from the buffer. Key 1 is the
    // group alone, so 1/5/1, 1/5/2 and 1/7/3 go together.
    ASSERT_THAT(types.DeleteUsing(1), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applGroupId, type, subType FROM application_type"),
              (std::vector<std::string>{"2|5|0", "2|5|0"}));
}

TEST_F(KeysTest, GroupObjects) {
    CNmDb2ApplicationObject objects;
    ASSERT_THAT(objects.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    using B = SNmDbApplicationObjectMain;
    auto* buffer = static_cast<B*>(objects.GetData());
    for (const B& row : {B{2, 10}, B{1, 20}, B{1, 10}, B{3, 5}}) {
        *buffer = row;
        ASSERT_THAT(objects.AddNext(), NmdbIs(NMDB_OK));  // same as Add for a table without ids
    }
    auto describe = [](const B& b) {
        return std::to_string(b.applGroupId) + "/" + std::to_string(b.oId);
    };
    // Sort 1 orders by object id and then by group: 5 gives 3/5, 10 gives 1/10 and 2/10, and 20
    // gives 1/20. Key 3 needs both fields to match in one row, so {2, 20} finds nothing although
    // group 2 and object 20 each occur.
    const std::vector<KeyCase<B>> cases = {
        {"all by group", 0, 0, [](B*) {}, {"1/10", "1/20", "2/10", "3/5"}},
        {"all by oid", 0, 1, [](B*) {}, {"3/5", "1/10", "2/10", "1/20"}},
        {"group", 1, 0, [](B* b) { b->applGroupId = 1; }, {"1/10", "1/20"}},
        {"oid", 2, 0, [](B* b) { b->oId = 10; }, {"1/10", "2/10"}},
        {"group and oid",
         3,
         0,
         [](B* b) {
             *b = {2, 10};
         },
         {"2/10"}},
        {"group and missing oid",
         3,
         0,
         [](B* b) {
             *b = {2, 20};
         },
         {}},
    };
    RunKeyCases<CNmDb2ApplicationObject, B>(objects, cases, describe);

    *buffer = {1, 0};
    // No row has object id 0, yet both rows of group 1 go, so key 1 looks at the group only.
    ASSERT_THAT(objects.DeleteUsing(1), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applGroupId, oId FROM application_object ORDER BY rowid"),
              (std::vector<std::string>{"2|10", "3|5"}));
    *buffer = {0, 5};
    // The other way round: key 2 goes by object id 5 and ignores group 0, which removes 3/5.
    ASSERT_THAT(objects.DeleteUsing(2), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("SELECT applGroupId, oId FROM application_object"),
              std::vector<std::string>{"2|10"});
}

TEST_F(KeysTest, Subtypes) {
    dbstore::LoadSubtypes({{2, 1, "NODE", "KORVEX"},
                           {1, 3, "SERVER", "TESSA"},
                           {1, 0, "SERVER", "ANY"},
                           {-4, 2, "PRINTER", "LASER"}},
                          true);
    CNmDb2NObjSubType subtypes;
    ASSERT_THAT(subtypes.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    auto* buffer = static_cast<SNmDbNObjSubTypeMain*>(subtypes.GetData());
    // Sort 0 is by type and subtype as signed numbers, so -4 comes before 1. Sort 1 is by subtype
    // name: ANY, KORVEX, LASER, TESSA.
    for (auto [sort, expected] : {
             std::pair{0, std::vector<std::string>{"-4/2 PRINTER.LASER", "1/0 SERVER.ANY",
                                                   "1/3 SERVER.TESSA", "2/1 NODE.KORVEX"}},
             std::pair{1, std::vector<std::string>{"1/0 SERVER.ANY", "2/1 NODE.KORVEX",
                                                   "-4/2 PRINTER.LASER", "1/3 SERVER.TESSA"}},
         }) {
        SCOPED_TRACE(sort);
        CNmDbHndl* handle = subtypes.SetReadBy(1, sort);  // the two-argument query start
        ASSERT_NE(handle, nullptr);
        ASSERT_THAT(handle->GetStatus(), NmdbIs(NMDB_OK));
        std::vector<std::string> rows;
        // This loop stops at any status but NMDB_OK, so an early error shows up only as missing
        // rows in the comparison below.
        while (subtypes.Read(handle) == NMDB_OK) {
            rows.push_back(std::to_string(buffer->type) + "/" + std::to_string(buffer->subType) +
                           " " + buffer->typeName + "." + buffer->subTypeName);
        }
        handle->DestroyHndl();
        EXPECT_EQ(rows, expected);
    }
    // Key 0 reads all rows in the other tables tested here, but this table refuses it and uses key
    // 1 for that.
    CNmDbHndl* handle = subtypes.SetReadBy(0, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_THAT(handle->GetStatus(), NmdbIs(NMDB_BAD_KEY));
    handle->DestroyHndl();
}

}  // namespace
}  // namespace dbstore_test
