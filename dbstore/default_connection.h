// The process-wide default connection (internal to dbstore).
#pragma once

#include <memory>

#include "dbstore/connection.h"

namespace dbstore {

// The default connection, opened at DefaultDatabaseFile() when no one holds it. Throws
// DbError when it cannot be opened. Thread-safe.
std::shared_ptr<Connection> AcquireDefaultConnection();

// CNmDb3Setup's count: while it is above 0 the default connection stays open between
// table objects.
void NoteSetupCreated();
void NoteSetupDestroyed();

}  // namespace dbstore
