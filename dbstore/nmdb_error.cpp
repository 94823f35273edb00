/*
 * Stores a failure's message with its SQLite code and sorts that code into the broad kinds callers
 * act on.
 */
#include "dbstore/nmdb_error.h"

#include <utility>

#include <sqlite3.h>

namespace dbstore {

DbError::DbError(std::string message, int sqliteCode)
    : message_(std::move(message)), sqliteCode_(sqliteCode) {}

DbError::Kind DbError::kind() const noexcept {
    if (sqliteCode_ == 0) {
        return Kind::NotFromDatabase;
    }
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xFF gives 10, SQLITE_IOERR, hence Storage.
    switch (sqliteCode_ & 0xFF) {  // the primary code of an extended one
        case SQLITE_CONSTRAINT:
            return Kind::Constraint;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Kind::NotADatabase;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Kind::Storage;
        default:
            return Kind::Other;
    }
}

}  // namespace dbstore
