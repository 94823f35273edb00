// Group membership and the server inventory in the database: what one group's transaction
// reports, a group that is gone, the rows of groups that no longer exist, and the upgrade of
// a database written before either existed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dbstore/default_db.h"
#include "dbstore/group_membership.h"
#include "dbstore/server_inventory.h"
#include "tests/dbstore/db_fixture.h"

namespace dbstore_test {
namespace {

class MembershipTest : public DbTest {
  protected:
    // Writes to the database file over a connection of the test's own.
    void Exec(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

TEST_F(MembershipTest, AGroupsTransactionReportsOnlyWhatItChanged) {
    dbstore::CreateDefaultDatabase();
    const LONG group = AddGroup("G");
    Exec("INSERT INTO application_object VALUES (" + std::to_string(group) + ", 2)");

    // 1 and 3 join, 2 leaves, 4 was no member and stays out.
    auto outcome = dbstore::ApplyMembership(group, {1, 3}, {2, 4});
    EXPECT_TRUE(outcome.groupExists);
    EXPECT_EQ(outcome.joined, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(outcome.left, std::vector<std::int32_t>{2});
    // The same again (as a second writer racing the first would) changes nothing.
    outcome = dbstore::ApplyMembership(group, {1, 3}, {2, 4});
    EXPECT_TRUE(outcome.joined.empty());
    EXPECT_TRUE(outcome.left.empty());
    EXPECT_EQ(dbstore::ReadMembership().at(group), (std::vector<std::int32_t>{1, 3}));

    // A group that is gone gets no rows.
    outcome = dbstore::ApplyMembership(group + 100, {5}, {});
    EXPECT_FALSE(outcome.groupExists);
    EXPECT_EQ(Query("SELECT count(*) FROM application_object"), std::vector<std::string>{"2"});
}

TEST_F(MembershipTest, RowsOfGroupsThatAreGoneAreCountedThenDropped) {
    dbstore::CreateDefaultDatabase();
    const LONG kept = AddGroup("KEPT");
    Exec("INSERT INTO application_object VALUES (" + std::to_string(kept) +
         ", 1), (77, 1), (77, 2), (78, 3)");
    const std::map<std::int32_t, int> gone = {{77, 2}, {78, 1}};
    EXPECT_EQ(dbstore::DropMembershipOfMissingGroups(/*dryRun=*/true), gone);
    EXPECT_EQ(Query("SELECT count(*) FROM application_object"), std::vector<std::string>{"4"});
    EXPECT_EQ(dbstore::DropMembershipOfMissingGroups(/*dryRun=*/false), gone);
    EXPECT_EQ(Query("SELECT applGroupId, oId FROM application_object"),
              std::vector<std::string>{std::to_string(kept) + "|1"});
    // A group that exists keeps its rows.
    EXPECT_EQ(dbstore::DropMembershipIfGroupGone(kept), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM application_object"), std::vector<std::string>{"1"});
}

TEST_F(MembershipTest, ServersTakeTheNextIdAndRefuseTakenNamesAndIds) {
    dbstore::CreateDefaultDatabase();
    dbstore::ServerEntry first{41, "first", "192.0.2.1", 1, 2, "public", ""};
    std::string why;
    ASSERT_TRUE(dbstore::AddServer(first, why)) << why;
    dbstore::ServerEntry next{0, "next", "", 1, 0, "", ""};
    ASSERT_TRUE(dbstore::AddServer(next, why)) << why;
    EXPECT_EQ(next.oid, 42);
    dbstore::ServerEntry again{0, "first", "", 1, 0, "", ""};
    EXPECT_FALSE(dbstore::AddServer(again, why));
    EXPECT_EQ(why, "a server named 'first' is already in the inventory");
    dbstore::ServerEntry sameId{42, "other", "", 1, 0, "", ""};
    EXPECT_FALSE(dbstore::AddServer(sameId, why));
    EXPECT_EQ(why, "object id 42 is already the server 'next'");
    // The highest id leaves none above it in 32 bits.
    dbstore::ServerEntry top{2147483647, "top", "", 1, 0, "", ""};
    ASSERT_TRUE(dbstore::AddServer(top, why)) << why;
    dbstore::ServerEntry beyond{0, "beyond", "", 1, 0, "", ""};
    EXPECT_FALSE(dbstore::AddServer(beyond, why));
    EXPECT_EQ(Query("SELECT name FROM zent_server ORDER BY oId"),
              (std::vector<std::string>{"first", "next", "top"}));
    const auto servers = dbstore::ListServers();
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].address, "192.0.2.1");
    EXPECT_EQ(servers[0].subType, 2);
}

// A database of the previous schema: its repeated group-object rows become one, and the
// inventory table appears.
TEST_F(MembershipTest, TheUpgradeMakesMembershipUniqueAndAddsTheInventory) {
    dbstore::CreateDefaultDatabase();
    dbstore::ResetDefaultConnection();
    Exec("DROP INDEX application_object_unique");
    Exec("DROP TABLE zent_server");
    Exec("CREATE INDEX application_object_by_group ON application_object (applGroupId, oId)");
    Exec("INSERT INTO application_object VALUES (1, 5), (1, 5), (1, 6), (2, 5), (1, 5)");
    Exec("PRAGMA user_version = 2");

    dbstore::OpenDefaultDatabase();
    EXPECT_EQ(Query("PRAGMA user_version"), std::vector<std::string>{"3"});
    EXPECT_EQ(Query("SELECT applGroupId, oId FROM application_object ORDER BY 1, 2"),
              (std::vector<std::string>{"1|5", "1|6", "2|5"}));
    EXPECT_TRUE(Query("SELECT name FROM zent_server").empty());
}

}  // namespace
}  // namespace dbstore_test
