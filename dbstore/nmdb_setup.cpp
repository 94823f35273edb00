/*
 * Reports each set-up object's creation and destruction to the default connection.
 */
#include "dbstore/nmdb_setup.h"

#include "dbstore/default_connection.h"

CNmDb3Setup::CNmDb3Setup(int flag) : flag_(flag) {
    dbstore::NoteSetupCreated();
}

CNmDb3Setup::~CNmDb3Setup() {
    dbstore::NoteSetupDestroyed();
}
