#include "dbstore/connection.h"

#include <sqlite3.h>

#include "dbstore/default_db.h"
#include "dbstore/nmdb_error.h"
#include "platform/win32/host_files.h"

namespace dbstore {

namespace {

// Version 1 of the schema. Every key the table classes select by has an index: the id
// columns are the tables' integer primary keys, and the group-object pair index also
// serves selection by group alone (its leading column).
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE application (
    applId          INTEGER PRIMARY KEY AUTOINCREMENT,
    applGroupId     INTEGER NOT NULL,
    tarnlinkVersion INTEGER NOT NULL,
    menuSelector    INTEGER NOT NULL,
    flags           INTEGER NOT NULL,
    applTag         TEXT NOT NULL,
    bitMap          TEXT NOT NULL,
    menuItemStr     TEXT NOT NULL,
    menuHelp        TEXT NOT NULL,
    lineArgs        TEXT NOT NULL,
    separator       TEXT NOT NULL
);
CREATE INDEX application_by_group ON application (applGroupId);
CREATE INDEX application_by_tag ON application (applTag);
CREATE INDEX application_by_flags ON application (flags);

CREATE TABLE application_group (
    applGroupId    INTEGER PRIMARY KEY AUTOINCREMENT,
    applGroupTag   TEXT NOT NULL,
    integrationDll TEXT NOT NULL
);
CREATE INDEX application_group_by_tag ON application_group (applGroupTag);

CREATE TABLE application_type (
    applGroupId INTEGER NOT NULL,
    type        INTEGER NOT NULL,
    subType     INTEGER NOT NULL
);
CREATE INDEX application_type_by_group ON application_type (applGroupId, type, subType);
CREATE INDEX application_type_by_type ON application_type (type, subType);

CREATE TABLE application_object (
    applGroupId INTEGER NOT NULL,
    oId         INTEGER NOT NULL
);
CREATE INDEX application_object_by_group ON application_object (applGroupId, oId);
CREATE INDEX application_object_by_oid ON application_object (oId);

CREATE TABLE nobj_subtype (
    type        INTEGER NOT NULL,
    subType     INTEGER NOT NULL,
    typeName    TEXT NOT NULL,
    subTypeName TEXT NOT NULL
);
CREATE UNIQUE INDEX nobj_subtype_by_type ON nobj_subtype (type, subType);
CREATE INDEX nobj_subtype_by_subtype ON nobj_subtype (subType);

PRAGMA user_version = 1;
)sql";

// Version 2: a group tag names one group, and an application tag one application within
// its group. Two installers racing on a new tag then meet the constraint instead of making
// two rows. The unique indexes also serve the look-ups by tag.
constexpr const char* kSchemaV2 = R"sql(
CREATE UNIQUE INDEX application_group_unique_tag ON application_group (applGroupTag);
CREATE UNIQUE INDEX application_unique_tag_in_group ON application (applGroupId, applTag);
PRAGMA user_version = 2;
)sql";

// Version 3: a server is a group member once (two discovery runs that both find it add one
// row), and the kit's own inventory of the servers that discovery asks about. The console
// keeps its server objects itself; this table stands in for them, with what the probe
// record needs of each: the object id, name, address, object type and communities.
// Rows a console wrote twice are one membership: the copies are dropped before the index.
constexpr const char* kSchemaV3 = R"sql(
DELETE FROM application_object WHERE rowid NOT IN
    (SELECT min(rowid) FROM application_object GROUP BY applGroupId, oId);
DROP INDEX application_object_by_group;
CREATE UNIQUE INDEX application_object_unique ON application_object (applGroupId, oId);
CREATE TABLE zent_server (
    oId          INTEGER PRIMARY KEY,
    name         TEXT NOT NULL UNIQUE,
    address      TEXT NOT NULL,
    type         INTEGER NOT NULL,
    subType      INTEGER NOT NULL,
    getCommunity TEXT NOT NULL,
    setCommunity TEXT NOT NULL
);
PRAGMA user_version = 3;
)sql";

// Tags registered more than once by an earlier build: the upgrade cannot make them unique.
constexpr const char* kDuplicateTags = R"sql(
SELECT 'group tag "' || applGroupTag || '"' FROM application_group
    GROUP BY applGroupTag HAVING count(*) > 1
UNION ALL
SELECT 'application tag "' || applTag || '" in group ' || applGroupId FROM application
    GROUP BY applGroupId, applTag HAVING count(*) > 1
)sql";

// The longest host path of a database file that SQLite opens: its names of the file and
// of the journal beside it must fit its own path buffer.
constexpr std::size_t kLongestDatabasePath = 504;

std::string Describe(sqlite3* db, int rc, const char* what, const std::string& path) {
    std::string message = "database ";
    message += path;
    message += ": ";
    message += what;
    message += ": ";
    // The connection's message is only about this failure while rc is its last result.
    if (db != nullptr && sqlite3_extended_errcode(db) == rc) {
        message += sqlite3_errmsg(db);
    } else {
        message += sqlite3_errstr(rc);
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        message += " (held by another connection longer than the busy time-out of ";
        message += std::to_string(BusyTimeoutMs());
        message += " ms)";
    }
    return message;
}

}  // namespace

std::shared_ptr<Connection> Connection::Open(const std::string& path, int busyTimeoutMs,
                                             OpenMode mode) {
    if (path.size() > kLongestDatabasePath) {
        throw DbError("the database path " + path + " is " + std::to_string(path.size()) +
                          " characters long; the database accepts at most " +
                          std::to_string(kLongestDatabasePath),
                      SQLITE_CANTOPEN);
    }
    const ZentHostEntry found = ZentLookAtHostPath(path);
    const bool exists = found.kind != ZentHostKind::kMissing;
    if (exists && found.kind != ZentHostKind::kFile) {
        throw DbError("database " + path + " is not a regular file", 0);
    }
    if (!exists && mode == OpenMode::kExisting) {
        throw DbError("there is no console database at " + path +
                          " (a console database is created only when the console is set up)",
                      SQLITE_CANTOPEN);
    }
    if (exists && found.size == 0) {
        // An empty file would take a fresh schema, and ids would start again at 1 under
        // INI entries that still name the applications of the lost database.
        throw DbError(
            "database " + path + " is an empty file, not a console database; it is left as it is",
            SQLITE_NOTADB);
    }
    const std::string directory = ZentHostParent(path);
    if (!exists && !directory.empty()) {
        std::string why;
        if (!ZentCreateHostDirectories(directory, &why)) {
            throw DbError("cannot create the database directory " + directory + ": " + why, 0);
        }
    }

    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = Describe(db, rc, "cannot open", path);
        sqlite3_close(db);
        throw DbError(message, rc);
    }
    std::shared_ptr<Connection> connection(new Connection(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    connection->SetUpSchema(/*fresh=*/!exists);
    return connection;
}

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() {
    // sqlite3_close_v2 defers the close until statements are finalised; every Statement
    // is scoped, so none is left by now.
    sqlite3_close_v2(db_);
}

void Connection::SetUpSchema(bool fresh) {
    auto readVersion = [this]() {
        Statement version(*this, "PRAGMA user_version");
        version.Step();
        return version.ColumnInt(0);
    };
    // Reading the header is also what tells a file that is not a database.
    long long version = readVersion();
    if (version > kSchemaVersion) {
        throw DbError("database " + path_ + " has schema version " + std::to_string(version) +
                          ", newer than the version " + std::to_string(kSchemaVersion) +
                          " this program understands",
                      0);
    }
    if (version == 0 && !fresh) {
        // Another program's database, or one whose creation never finished: reusing it
        // would mix foreign tables with ours, or restart the ids.
        throw DbError("database " + path_ +
                          " holds no console tables; it is not a console database and is left "
                          "as it is",
                      SQLITE_NOTADB);
    }

    // WAL lets readers go on while another process writes. Where the file system cannot
    // hold a WAL index the mode stays as it was, which is slower but still correct.
    Exec("PRAGMA journal_mode=WAL", "set the journal mode");

    if (version == kSchemaVersion) {
        return;
    }
    BeginTransaction();
    try {
        // Another process may have changed the schema while this one waited for the lock.
        version = readVersion();
        if (version == 0) {
            Exec(kSchemaV1, "create the schema");
            version = 1;
        }
        if (version == 1) {
            std::string duplicates;
            Statement found(*this, kDuplicateTags);
            while (found.Step()) {
                std::size_t length = 0;
                const char* text = found.ColumnText(0, &length);
                duplicates += (duplicates.empty() ? "" : ", ") + std::string(text, length);
            }
            if (!duplicates.empty()) {
                throw DbError("database " + path_ + " registers " + duplicates +
                                  " more than once; remove the extra rows before this program "
                                  "can use it",
                              SQLITE_CONSTRAINT);
            }
            Exec(kSchemaV2, "make tags unique");
            version = 2;
        }
        if (version == 2) {
            Exec(kSchemaV3, "add the server inventory");
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void Connection::Exec(const char* sql, const char* what) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) {
        Fail(rc, what);
    }
}

void Connection::Fail(int rc, const char* what) const {
    throw DbError(Describe(db_, rc, what, path_), rc);
}

void Connection::BeginTransaction() {
    Exec("BEGIN IMMEDIATE", "begin a transaction");
}

void Connection::Commit() {
    Exec("COMMIT", "commit");
}

void Connection::Rollback() noexcept {
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool Connection::InTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

long long Connection::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::Changes() const {
    return sqlite3_changes(db_);
}

Statement::Statement(Connection& connection, const std::string& sql)
    : connection_(connection), sql_(sql) {
    const int rc = sqlite3_prepare_v2(connection.Handle(), sql.c_str(),
                                      static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        connection.Fail(rc, "prepare a statement");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    constraintFailed_ = false;
}

void Statement::BindInt(int index, long long value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        connection_.Fail(rc, "bind a value");
    }
}

void Statement::BindText(int index, const char* text, std::size_t length) {
    const int rc =
        sqlite3_bind_text(stmt_, index, text, static_cast<int>(length), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        connection_.Fail(rc, "bind a value");
    }
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
        constraintFailed_ = true;
        sqlite3_reset(stmt_);
        return false;
    }
    sqlite3_reset(stmt_);
    connection_.Fail(rc, sql_.c_str());
}

long long Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

const char* Statement::ColumnText(int column, std::size_t* length) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    *length = text == nullptr ? 0 : static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return text == nullptr ? "" : reinterpret_cast<const char*>(text);
}

bool Statement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

}  // namespace dbstore
