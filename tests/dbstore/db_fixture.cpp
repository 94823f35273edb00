/*
 * Gives each test a fresh console database and two separate ways to reach it. AddGroup and
 * AddApplication write through the table classes, while Query reads the file over a read-only
 * connection of its own, so a test can check what really reached the file. SetUp has to run first,
 * because the table classes need a database that already exists.
 */
#include "tests/dbstore/db_fixture.h"
#include "platform/win32/fixed_text.h"
#include "tests/support/status_matchers.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <stdexcept>

namespace dbstore_test {

using zent_test::NmdbIs;

void DbTest::SetUp() {
    // Short, so that the lock tests fail fast; the processes test sets its own.
    setenv("ZENT_DB_BUSY_TIMEOUT_MS", "300", 1);
    // Must come before the database is created, since the INI file decides where it goes.
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\n");
    dbstore::ResetDefaultConnection();
    // A prepared console: the table objects only ever open a database that is there.
    dbstore::CreateDefaultDatabase();
}

void DbTest::TearDown() {
    // The fixture's prefix_ is destroyed only after TearDown, so the default connection is reset
    // while the prefix still exists.
    dbstore::ResetDefaultConnection();
    unsetenv("ZENT_DB_BUSY_TIMEOUT_MS");
}

std::vector<std::string> DbTest::Query(const std::string& sql) const {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open the database file " + DbFile());
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // Copied before the close, because the message belongs to the connection.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("bad test query " + sql + ": " + message);
    }
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row += i == 0 ? "" : "|";
            row += text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
        }
        rows.push_back(row);
    }
    // The statement goes first, as sqlite3_close refuses a connection that still has one. The
    // step's result stays in rc, so the throw below leaks neither.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error("test query failed: " + sql);
    }
    return rows;
}

// A failed step is recorded without stopping, so the id returned means something only if the test
// has no failure here.
LONG AddGroup(const char* tag, const char* dll) {
    CNmDb2ApplicationGroup groups;
    EXPECT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OK)) << groups.GetLastErrorText();
    auto* row = static_cast<SNmDbApplicationGroupMain*>(groups.GetData());
    zent_text::PutFixed(row->applGroupTag, tag);
    zent_text::PutFixed(row->integrationDll, dll);
    EXPECT_THAT(groups.AddNext(), NmdbIs(NMDB_OK));
    // AddNext has put the new id into the same buffer that supplied the row.
    return row->applGroupId;
}

LONG AddApplication(const char* tag, LONG groupId, LONG flags) {
    CNmDb2Application apps;
    EXPECT_THAT(apps.SetPartitionMain(nullptr), NmdbIs(NMDB_OK)) << apps.GetLastErrorText();
    auto* row = static_cast<SNmDbApplicationMain*>(apps.GetData());
    zent_text::PutFixed(row->applTag, tag);
    row->applGroupId = groupId;
    row->flags = flags;
    row->tarnlinkVersion = 300;
    EXPECT_THAT(apps.AddNext(), NmdbIs(NMDB_OK));
    return row->applId;
}

}  // namespace dbstore_test
