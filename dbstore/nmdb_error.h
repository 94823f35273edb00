// The exception of the console database layer.
#pragma once

#include <exception>
#include <string>

namespace dbstore {

// Raised for failures that are not plain statuses: the database location cannot be found
// (no console INI file named in WIN.INI) or its directory cannot be created, the file is not
// a database or has a newer schema, a lock held by another connection outlasts the busy
// time-out, or the disk fails. A query that finds no rows is never an exception.
//
// sqliteCode() is the SQLite result code (extended codes included) behind the failure, or
// 0 when the failure did not come from SQLite (a missing WIN.INI entry, say). what() is a
// message for people naming the operation and the file.
class DbError : public std::exception {
  public:
    // What kind of failure a DbError is, from its SQLite code, so that callers decide
    // without knowing SQLite's numbers.
    enum class Kind {
        NotFromDatabase,  // code 0: found by the layer's own checks, not by SQLite
        Constraint,       // the rows broke a rule of the table (unique key, not null, ...)
        Busy,             // another connection held a lock past the busy time-out
        NotADatabase,     // the file is not a database, or a damaged one
        Storage,          // the disk or the file could not be read, written or opened
        Other,            // any other SQLite failure
    };

    DbError(std::string message, int sqliteCode);

    const char* what() const noexcept override { return message_.c_str(); }
    int sqliteCode() const noexcept { return sqliteCode_; }
    Kind kind() const noexcept;

  private:
    std::string message_;
    int sqliteCode_;
};

}  // namespace dbstore
