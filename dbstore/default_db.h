// Where the default database lives, and its connection's lifetime.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/windef.h"

namespace dbstore {

// The file name of the database inside the console's database directory.
inline constexpr const char* kDatabaseFileName = "zentdb.sqlite3";

// The schema version this build writes and understands (PRAGMA user_version). A database
// with a newer version is refused with DbError.
inline constexpr int kSchemaVersion = 3;

// The longest path, in characters, that the console's settings may hold: the console INI
// path in WIN.INI and the database path in the console INI file. The install, the deinstall
// and the tools read them with this one limit and refuse what is longer, never cutting it.
inline constexpr std::size_t kConsolePathMax = 258;

// The host path of the default database file: WIN.INI section "Tarnlink user info", key
// "INI file" names the console INI file; its "Setup" / "Database Path" (default
// ".\DATABASE") names the directory, relative to the INI file's own directory when it is
// relative. Read afresh on each call. Throws DbError when WIN.INI names no INI file, or
// either path is longer than kConsolePathMax.
ZENT_EXPORT std::string DefaultDatabaseFile();

// Opens the default database and returns the file's host path. The connection stays open
// while a CNmDb3Setup or a table object holds it. Table objects attach the same way. Never
// creates a database: throws DbError when the file is missing, empty, not a console
// database, or cannot be opened or set up (an older schema is upgraded).
ZENT_EXPORT std::string OpenDefaultDatabase();

// Creates the default database (its directory, the file and the schema) when no file is
// there, and returns the file's host path; an existing console database is kept as it is.
// Only the preparation of a console calls this. Throws DbError like OpenDefaultDatabase,
// and when an existing file is empty or not a console database (it is left untouched).
ZENT_EXPORT std::string CreateDefaultDatabase();

// Drops the set-up's hold on the default connection, so that the next SetPartitionMain
// opens the database afresh (for tests that switch prefixes). Table objects still attached
// keep the old connection until they are destroyed.
ZENT_EXPORT void ResetDefaultConnection();

// The busy time-out in milliseconds: how long an operation waits for a lock held by another
// connection before DbError. 5000 unless the environment variable ZENT_DB_BUSY_TIMEOUT_MS
// holds a non-negative number; read when a connection opens.
ZENT_EXPORT int BusyTimeoutMs();

}  // namespace dbstore
