// An open SQLite database of the console tables, and its prepared statements.
//
// Internal to dbstore: the table classes go through these two classes for every SQLite
// call, so that every SQLite failure becomes a DbError in one place.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace dbstore {

// One connection to a database file. Opening (creating when asked) sets up the schema,
// switches the journal to WAL and sets the busy time-out.
//
// Shared between the table objects of a process through shared_ptr; the file closes with
// the last owner. A transaction (BeginTransaction), the last-insert id and the change count
// are the connection's, not the caller's, so its users stay on one thread.
class Connection {
  public:
    // kExisting opens only a console database that is there; kCreate also creates the
    // file (and its directory) with the schema when no file is there.
    enum class OpenMode { kExisting, kCreate };

    // Opens the database at the host path, upgrading an older schema. Throws DbError when
    // the file is missing (kExisting), is empty, is not a database or holds no console
    // tables, has a schema newer than this build, when the directory cannot be created, or
    // a lock outlasts the busy time-out. A file that is refused is left untouched.
    static std::shared_ptr<Connection> Open(const std::string& path, int busyTimeoutMs,
                                            OpenMode mode);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    const std::string& Path() const { return path_; }

    // Runs SQL text that takes no parameters; throws DbError on failure.
    void Exec(const char* sql, const char* what);

    // Throws the DbError for SQLite result rc met while doing `what`.
    [[noreturn]] void Fail(int rc, const char* what) const;

    // BEGIN IMMEDIATE / COMMIT / ROLLBACK; a write transaction taken at once, so that it
    // waits for other writers up front instead of failing half-way.
    void BeginTransaction();
    void Commit();
    void Rollback() noexcept;
    // True while a transaction is open on the connection (a batch of any table object).
    bool InTransaction() const;

    long long LastInsertRowId() const;
    int Changes() const;

  private:
    Connection(sqlite3* db, std::string path);
    // `fresh`: the file was just created by this connection.
    void SetUpSchema(bool fresh);

    sqlite3* db_;
    std::string path_;
};

// A prepared statement, finalised on destruction. Values are only ever bound as parameters.
class Statement {
  public:
    Statement(Connection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Makes the statement ready to run again with new values.
    void Reset();

    // Parameters are numbered from 1.
    void BindInt(int index, long long value);
    void BindText(int index, const char* text, std::size_t length);

    // Steps once: true when a row is ready, false when done. A constraint violation
    // returns false and sets ConstraintFailed(); any other failure throws DbError.
    bool Step();
    bool ConstraintFailed() const { return constraintFailed_; }

    long long ColumnInt(int column) const;
    // The column's bytes (not NUL-terminated) and their count; null text reads as empty.
    const char* ColumnText(int column, std::size_t* length) const;
    bool ColumnIsNull(int column) const;

  private:
    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    bool constraintFailed_ = false;
};

}  // namespace dbstore
