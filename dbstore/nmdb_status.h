// Status values of the console database layer.
//
// Every operation of the table classes returns one of these (as a 32-bit LONG). 0 and 1 are
// what callers test; the rest name the reason for a refusal. Failures of the storage itself
// (an unusable file, a lock held too long, a disk error) are not statuses: they are raised as
// dbstore::DbError (see nmdb_error.h).
#pragma once

#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

// The operation did what was asked.
constexpr LONG NMDB_OK = 0;
// Read / ReadBy: no (more) row is selected; not an error.
constexpr LONG NMDB_NO_MORE_ROWS = 1;
// ModifyUsing / DeleteUsing / ModifyCurrent / DeleteCurrent: no row matched.
constexpr LONG NMDB_NOT_FOUND = 2;
// The operation is not offered by this table class.
constexpr LONG NMDB_NOT_SUPPORTED = 3;
// The table is read-only through its table class; nothing was written.
constexpr LONG NMDB_READ_ONLY = 4;
// The table object is not attached to a connection (SetPartitionMain missing or failed).
constexpr LONG NMDB_NOT_ATTACHED = 5;
// The database could not be opened or set up; GetLastErrorText() says why.
constexpr LONG NMDB_OPEN_FAILED = 6;
// The key number is not defined for this table.
constexpr LONG NMDB_BAD_KEY = 7;
// The sort order is not defined for this table.
constexpr LONG NMDB_BAD_SORT = 8;
// The query handle is null, from another table, or has no current row.
constexpr LONG NMDB_BAD_HANDLE = 9;
// The row conflicts with a stored one (an id or a unique key already taken).
constexpr LONG NMDB_DUPLICATE = 10;
// The id is out of range: not positive, or the 32-bit id space is used up.
constexpr LONG NMDB_BAD_ID = 11;
// A batch (AddOneStart / WriteOneStart) is already open, or Finish came without Start.
constexpr LONG NMDB_BAD_SEQUENCE = 12;
// Memory for the operation could not be obtained.
constexpr LONG NMDB_NO_MEMORY = 13;

// The name of each code of the database layer, in the order above.
inline constexpr ZentCodeName kNmdbCodeNames[] = {
    ZENT_CODE_NAME(NMDB_OK),           ZENT_CODE_NAME(NMDB_NO_MORE_ROWS),
    ZENT_CODE_NAME(NMDB_NOT_FOUND),    ZENT_CODE_NAME(NMDB_NOT_SUPPORTED),
    ZENT_CODE_NAME(NMDB_READ_ONLY),    ZENT_CODE_NAME(NMDB_NOT_ATTACHED),
    ZENT_CODE_NAME(NMDB_OPEN_FAILED),  ZENT_CODE_NAME(NMDB_BAD_KEY),
    ZENT_CODE_NAME(NMDB_BAD_SORT),     ZENT_CODE_NAME(NMDB_BAD_HANDLE),
    ZENT_CODE_NAME(NMDB_DUPLICATE),    ZENT_CODE_NAME(NMDB_BAD_ID),
    ZENT_CODE_NAME(NMDB_BAD_SEQUENCE), ZENT_CODE_NAME(NMDB_NO_MEMORY),
};
