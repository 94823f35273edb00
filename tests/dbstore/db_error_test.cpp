// DbError's kinds, from the SQLite result codes behind the failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dbstore/nmdb_error.h"

namespace {

using Kind = dbstore::DbError::Kind;

// An extended SQLite code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY. A primary code and its extended forms must therefore give the same
// kind.
TEST(DbErrorTest, KindFollowsThePrimaryCodeOfExtendedCodes) {
    const struct {
        int code;
        Kind kind;
    } cases[] = {
        {0, Kind::NotFromDatabase},
        {SQLITE_CONSTRAINT, Kind::Constraint},
        {SQLITE_CONSTRAINT_PRIMARYKEY, Kind::Constraint},
        {SQLITE_CONSTRAINT_UNIQUE, Kind::Constraint},
        {SQLITE_BUSY, Kind::Busy},
        {SQLITE_BUSY_SNAPSHOT, Kind::Busy},
        {SQLITE_LOCKED, Kind::Busy},
        {SQLITE_NOTADB, Kind::NotADatabase},
        {SQLITE_CORRUPT, Kind::NotADatabase},
        {SQLITE_IOERR_WRITE, Kind::Storage},
        {SQLITE_FULL, Kind::Storage},
        {SQLITE_CANTOPEN, Kind::Storage},
        {SQLITE_READONLY, Kind::Storage},
        {SQLITE_MISUSE, Kind::Other},
        {SQLITE_ERROR, Kind::Other},
    };
    for (const auto& c : cases) {
        // Puts the code into a failure message, as the expectations below read the same for each
        // row.
        SCOPED_TRACE(c.code);
        dbstore::DbError error("failure", c.code);
        EXPECT_EQ(error.kind(), c.kind);
        // Sorting into kinds must not shorten the code: 517 comes back as 517, not as 5.
        EXPECT_EQ(error.sqliteCode(), c.code);
    }
}

}  // namespace
