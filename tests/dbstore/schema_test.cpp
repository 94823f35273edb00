// The database file: schema, version, journal, and what happens with a foreign file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "tests/dbstore/db_fixture.h"
#include "tests/support/status_matchers.h"

namespace dbstore_test {
namespace {

using zent_test::NmdbIs;

// These tests create, open and refuse the console database file, then check the outcome twice:
// through SQL with Query and through the table classes. The two sides report failure differently.
// The dbstore functions throw DbError, while the table classes turn a failed open into the status
// NMDB_OPEN_FAILED. The tests share the fixture's file path and one default connection, so a test
// that changes the file from outside first drops that connection.
class SchemaTest : public DbTest {};

TEST_F(SchemaTest, CreationMakesVersionedSchemaInWalModeAndOpeningNever) {
    // The fixture's console database is gone: opening it does not make a new one.
    std::filesystem::remove(DbFile());
    EXPECT_THROW(dbstore::OpenDefaultDatabase(), dbstore::DbError);
    CNmDb2ApplicationGroup unattached;
    EXPECT_THAT(unattached.SetPartitionMain(nullptr), NmdbIs(NMDB_OPEN_FAILED));
    EXPECT_NE(std::string(unattached.GetLastErrorText()).find("no console database"),
              std::string::npos)
        << unattached.GetLastErrorText();
    // A plain sqlite3_open creates a missing file, so this check shows that neither failed open
    // above left an empty database behind.
    EXPECT_FALSE(prefix_.Exists(DbFile()));

    EXPECT_EQ(dbstore::CreateDefaultDatabase(), DbFile());
    EXPECT_EQ(dbstore::OpenDefaultDatabase(), DbFile());
    // SQLite stores user_version in the file header and gives it no meaning of its own. A schema
    // change that raises the version or adds a table has to update the values expected here.
    EXPECT_EQ(Query("PRAGMA user_version"), std::vector<std::string>{"3"});
    EXPECT_EQ(Query("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"application", "application_group", "application_object",
                                        "application_type", "nobj_subtype", "zent_server"}));
    EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(SchemaTest, RowsOutliveTheConnection) {
    const LONG id = AddGroup("KEPT");
    // Dropping the connection forces the attach below to open the file again, so the row has to
    // come from the file.
    dbstore::ResetDefaultConnection();
    CNmDb2ApplicationGroup groups;
    ASSERT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    auto* row = static_cast<SNmDbApplicationGroupMain*>(groups.GetData());
    row->applGroupId = id;
    ASSERT_THAT(groups.ReadBy(1), NmdbIs(NMDB_OK));
    EXPECT_STREQ(row->applGroupTag, "KEPT");
}

// Every key the table classes select by is served by an index (or the integer primary
// key), so that lookups stay fast as the tables grow.
TEST_F(SchemaTest, EveryKeyIsIndexed) {
    dbstore::OpenDefaultDatabase();
    const char* lookups[] = {
        "application WHERE applId = 1",
        "application WHERE applGroupId = 1",
        "application WHERE applTag = 'x'",
        "application_group WHERE applGroupId = 1",
        "application_group WHERE applGroupTag = 'x'",
        "application_type WHERE applGroupId = 1",
        "application_type WHERE type = 1 AND subType = 2",
        "application_object WHERE applGroupId = 1",
        "application_object WHERE oId = 1",
        "application_object WHERE applGroupId = 1 AND oId = 2",
        "nobj_subtype WHERE type = 1 AND subType = 2",
    };
    for (const char* lookup : lookups) {
        SCOPED_TRACE(lookup);
        const auto plan = Query(std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + lookup);
        ASSERT_FALSE(plan.empty());
        const std::string& detail = plan.front();
        // These phrases are SQLite's own plan wording. A lookup that has to scan the table without
        // an index contains none of them and fails with its plan printed.
        EXPECT_TRUE(detail.find("USING INDEX") != std::string::npos ||
                    detail.find("USING COVERING INDEX") != std::string::npos ||
                    detail.find("USING INTEGER PRIMARY KEY") != std::string::npos)
            << detail;
    }
}

TEST_F(SchemaTest, NewerSchemaVersionIsRefused) {
    dbstore::OpenDefaultDatabase();
    // The reset comes before the version is changed, so that the next open has to look at the file
    // again.
    dbstore::ResetDefaultConnection();
    {
        // A raw connection bypasses dbstore, which creates files with version 3, and so can plant
        // the higher version 7.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    try {
        dbstore::OpenDefaultDatabase();
        FAIL() << "no exception";
    } catch (const dbstore::DbError& error) {
        EXPECT_NE(std::string(error.what()).find("version 7"), std::string::npos) << error.what();
    }
    CNmDb2Application apps;
    EXPECT_THAT(apps.SetPartitionMain(nullptr), NmdbIs(NMDB_OPEN_FAILED));
    // The refused open must not rewrite the version it found.
    EXPECT_EQ(Query("PRAGMA user_version"), std::vector<std::string>{"7"});
}

TEST_F(SchemaTest, FileThatIsNotADatabaseIsAnExceptionAndLeftAlone) {
    // A SQLite file starts with a fixed header string, which 4096 letters x do not contain, so
    // SQLite reports SQLITE_NOTADB.
    const std::string garbage(4096, 'x');
    prefix_.WriteFile(DbFile(), garbage);
    try {
        dbstore::OpenDefaultDatabase();
        FAIL() << "no exception";
    } catch (const dbstore::DbError& error) {
        // An extended SQLite result code keeps the primary code in its low eight bits, hence the
        // mask.
        EXPECT_EQ(error.sqliteCode() & 0xff, SQLITE_NOTADB) << error.what();
        EXPECT_EQ(error.kind(), dbstore::DbError::Kind::NotADatabase);
        EXPECT_NE(std::string(error.what()).find(DbFile()), std::string::npos) << error.what();
    }
    CNmDb3Setup setup(1);
    CNmDb2ApplicationGroup groups;
    EXPECT_THAT(groups.SetPartitionMain(&setup), NmdbIs(NMDB_OPEN_FAILED));
    EXPECT_EQ(prefix_.ReadFile(DbFile()), garbage);
}

}  // namespace
}  // namespace dbstore_test
