// CNmDbHndl: a query started by CNmDb2Obj::SetReadBy.
#pragma once

#include <cstddef>
#include <vector>

#include "dbstore/nmdb_schema.h"
#include "platform/win32/windef.h"

class CNmDb2Obj;

// The rows a query selected, in their sort order, and the position of the next Read.
//
// The selected rows are copied out of the database when the query starts, so a handle holds
// no database statement or lock: the caller may add, modify or delete rows (through any
// table object, or another process may) while the handle is open, and the handle keeps
// returning the rows as they were selected. ResetReadBy selects afresh.
//
// Ownership: SetReadBy creates the handle and the caller owns it. The only way to free it is
// DestroyHndl(), which releases everything the handle holds, including the handle object
// itself; the pointer is dangling afterwards. The handle does not refer to the table object
// that made it, so it may be destroyed before or after that object.
class ZENT_EXPORT CNmDbHndl {
  public:
    CNmDbHndl(const CNmDbHndl&) = delete;
    CNmDbHndl& operator=(const CNmDbHndl&) = delete;

    // NMDB_OK when the query started; otherwise the reason (NMDB_BAD_KEY, NMDB_BAD_SORT,
    // NMDB_NOT_ATTACHED, ...), and the handle then selects no row.
    LONG GetStatus() const { return status_; }

    // Frees the handle and everything it holds. REQUIRES: the handle came from SetReadBy and
    // has not been destroyed yet.
    void DestroyHndl();

  private:
    friend class CNmDb2Obj;

    CNmDbHndl() = default;
    ~CNmDbHndl() = default;

    std::size_t RowCount() const { return rowIds_.size(); }

    LONG status_ = 0;
    const dbstore::TableDef* table_ = nullptr;
    dbstore::QueryPlan plan_;
    std::vector<dbstore::KeyValue> keyValues_;
    DWORD maxRows_ = 0xFFFFFFFF;
    std::vector<unsigned char> rows_;  // RowCount() buffers of table_->bufferSize bytes
    std::vector<long long> rowIds_;    // SQLite rowid of each selected row
    std::size_t next_ = 0;             // index of the row the next Read returns
    bool hasCurrent_ = false;          // a row was read and is the current row
};
