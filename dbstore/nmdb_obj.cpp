/*
 * Carries out the operations of a table object by turning its record buffer into bound SQL and
 * back. SetReadBy asks the table class for a plan, copies the key values into a handle and lets
 * RunQuery load the whole result there; Read then hands out one row at a time without touching the
 * database. Adds, changes and deletes build a statement from the buffer, pass it to RunChange and
 * turn the outcome into a status. SetPartitionMain must succeed first, since the shared connection
 * also carries the change count, last-insert id and open transaction that these methods rely on.
 */
#include "dbstore/nmdb_obj.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "dbstore/connection.h"
#include "dbstore/default_connection.h"
#include "dbstore/nmdb_error.h"
#include "dbstore/nmdb_sql.h"

using dbstore::BoundSql;
using dbstore::QueryPlan;
using dbstore::ReadField;
using dbstore::RunChange;
using dbstore::Statement;
using dbstore::TableDef;

namespace {

// Largest id a LONG can hold, 2147483647; it is a long long so that a 64-bit row id can be
// compared before it is narrowed.
constexpr long long kMaxId = std::numeric_limits<LONG>::max();

}  // namespace

// The handle must come from new, as SetReadBy makes it, and no pointer to it may be used after
// this call.
void CNmDbHndl::DestroyHndl() {
    delete this;
}

CNmDb2Obj::CNmDb2Obj() = default;

// Rolls back only a batch this object opened; a transaction begun by another table object on the
// shared connection is left alone.
CNmDb2Obj::~CNmDb2Obj() {
    if (batchOpen_ && connection_) {
        connection_->Rollback();
    }
}

// Keeps both pointers without copying, so the description and the buffer must outlive the object.
void CNmDb2Obj::BindTable(const TableDef* table, void* data) {
    table_ = table;
    data_ = data;
}

bool CNmDb2Obj::HasId() const {
    return table_ != nullptr && table_->idColumn >= 0;
}

LONG CNmDb2Obj::SetPartitionMain(CNmDb3Setup* /*setup: the default connection either way*/) {
    // Checked even when already attached, and before connecting, so an object without a table
    // never reaches the point of opening the database.
    const LONG status = SetUpPartition();
    if (status != NMDB_OK) {
        return status;
    }
    if (connection_) {
        return NMDB_OK;
    }
    try {
        connection_ = dbstore::AcquireDefaultConnection();
        lastError_.clear();
        return NMDB_OK;
    } catch (const std::bad_alloc&) {
        lastError_ = "out of memory opening the database";
        return NMDB_NO_MEMORY;
    } catch (const std::exception& error) {
        lastError_ = error.what();
        return NMDB_OPEN_FAILED;
    }
}

LONG CNmDb2Obj::SetPartition(const char* partitionName) {
    if (partitionName != nullptr && partitionName[0] != '\0') {
        return NMDB_NOT_SUPPORTED;
    }
    return SetPartitionMain(nullptr);
}

LONG CNmDb2Obj::SetUpPartition() {
    return table_ != nullptr ? NMDB_OK : NMDB_NOT_SUPPORTED;
}

// The base knows no keys, so SetReadBy, ModifyUsing and DeleteUsing are refused with NMDB_BAD_KEY
// until a table class overrides this.
LONG CNmDb2Obj::SetUpSetReadBy(int, int, QueryPlan*) {
    return NMDB_BAD_KEY;
}

// A failure other than lack of memory or a storage exception still yields a handle that carries
// the status. Read and ResetReadBy return that status, so callers may go straight on to Read.
CNmDbHndl* CNmDb2Obj::SetReadBy(int key, int sort, DWORD maxRows) {
    auto* handle = new (std::nothrow) CNmDbHndl;
    if (handle == nullptr) {
        return nullptr;
    }
    handle->table_ = table_;
    handle->maxRows_ = maxRows;
    if (!Attached()) {
        handle->status_ = NMDB_NOT_ATTACHED;
        return handle;
    }
    try {
        handle->status_ = SetUpSetReadBy(key, sort, &handle->plan_);
        if (handle->status_ != NMDB_OK) {
            return handle;
        }
        // Key values are taken now, not at each run: Read overwrites the buffer, and ResetReadBy
        // must still select by the original values.
        for (int column : handle->plan_.keyColumns) {
            handle->keyValues_.push_back(ReadField(table_->columns[column], data_));
        }
        handle->status_ = RunQuery(handle);
        return handle;
    } catch (const std::bad_alloc&) {
        delete handle;
        return nullptr;
    } catch (...) {
        delete handle;
        throw;
    }
}

// Loads every selected row into the handle, so later changes to the table stay invisible until
// ResetReadBy. rows_ holds the records end to end and rowIds_ the matching row ids; both must grow
// together, because ModifyCurrent and DeleteCurrent find their row by position.
LONG CNmDb2Obj::RunQuery(CNmDbHndl* handle) {
    handle->rows_.clear();
    handle->rowIds_.clear();
    handle->next_ = 0;
    handle->hasCurrent_ = false;

    Statement select(*connection_, dbstore::SelectSql(*table_, handle->plan_));
    dbstore::BindAll(select, handle->keyValues_);
    const long long limit = handle->maxRows_ == 0xFFFFFFFF ? -1 : handle->maxRows_;
    // SelectSql numbers the limit right after the keys: with two key values it is parameter 3.
    select.BindInt(static_cast<int>(handle->keyValues_.size()) + 1, limit);

    // Each row is copied into a scratch buffer of the table's layout: fields the table does
    // not store (padding) stay zero.
    std::vector<unsigned char> scratch(table_->bufferSize);
    while (select.Step()) {
        std::fill(scratch.begin(), scratch.end(), 0);
        // Result column 0 is the rowid, so table column i is found at i + 1.
        for (std::size_t i = 0; i < table_->columns.size(); ++i) {
            dbstore::WriteField(table_->columns[i], select, static_cast<int>(i) + 1,
                                scratch.data());
        }
        handle->rows_.insert(handle->rows_.end(), scratch.begin(), scratch.end());
        handle->rowIds_.push_back(select.ColumnInt(0));
    }
    return NMDB_OK;
}

// Compares table descriptions, not objects: a handle started by another object bound to the same
// description is accepted.
LONG CNmDb2Obj::CheckHandle(const CNmDbHndl* handle) const {
    if (handle == nullptr || table_ == nullptr || handle->table_ != table_) {
        return NMDB_BAD_HANDLE;
    }
    return NMDB_OK;
}

LONG CNmDb2Obj::ResetReadBy(CNmDbHndl* handle) {
    if (const LONG status = CheckHandle(handle); status != NMDB_OK) {
        return status;
    }
    // A failed start is final for the handle: one made before attaching keeps NMDB_NOT_ATTACHED
    // even after SetPartitionMain, and a new SetReadBy is needed.
    if (handle->status_ != NMDB_OK) {
        return handle->status_;
    }
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    return RunQuery(handle);
}

LONG CNmDb2Obj::Read(CNmDbHndl* handle) {
    if (const LONG status = CheckHandle(handle); status != NMDB_OK) {
        return status;
    }
    if (handle->status_ != NMDB_OK) {
        return handle->status_;
    }
    // At the end the buffer keeps its contents, but the handle loses its current row, so
    // ModifyCurrent and DeleteCurrent answer NMDB_BAD_HANDLE.
    if (handle->next_ >= handle->RowCount()) {
        handle->hasCurrent_ = false;
        return NMDB_NO_MORE_ROWS;
    }
    std::memcpy(data_, handle->rows_.data() + handle->next_ * table_->bufferSize,
                table_->bufferSize);
    // next_ now points one past the current row, which is why the current-row methods use next_ -
    // 1.
    ++handle->next_;
    handle->hasCurrent_ = true;
    return NMDB_OK;
}

LONG CNmDb2Obj::ReadBy(int key) {
    CNmDbHndl* handle = SetReadBy(key, 0, 1);
    if (handle == nullptr) {
        return NMDB_NO_MEMORY;
    }
    // If the query could not start, Read returns the handle's status, so a bad key comes back as
    // NMDB_BAD_KEY.
    const LONG status = Read(handle);
    handle->DestroyHndl();
    return status;
}

LONG CNmDb2Obj::InsertRow(bool assignId) {
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    // Leaving the id column out makes the database choose the id. With -1 no column is skipped, as
    // indexes start at 0.
    if (!RunChange(*connection_, dbstore::InsertSql("INSERT", *table_, data_,
                                                    assignId ? table_->idColumn : -1))) {
        return NMDB_DUPLICATE;
    }
    if (!HasId()) {
        return NMDB_OK;
    }
    // Must be read before another insert on the shared connection replaces it.
    const long long id = connection_->LastInsertRowId();
    if (id <= 0 || id > kMaxId) {
        // The 32-bit id space is used up: the row cannot be named by a LONG, so it must
        // not stay behind.
        BoundSql undo = dbstore::DeleteSql(*table_);
        dbstore::AddRowIdWhere(undo, id);
        RunChange(*connection_, undo);
        return NMDB_BAD_ID;
    }
    const auto newId = static_cast<LONG>(id);
    std::memcpy(static_cast<unsigned char*>(data_) + table_->columns[table_->idColumn].offset,
                &newId, sizeof newId);
    return NMDB_OK;
}

// An id of 7 in the buffer is stored as 7, while 0 or -1 is dropped and a new one assigned. Tables
// without ids insert every column.
LONG CNmDb2Obj::Add() {
    if (!HasId()) {
        return InsertRow(false);
    }
    LONG id = 0;
    GetId(&id);
    return InsertRow(id <= 0);
}

LONG CNmDb2Obj::AddNext() {
    return InsertRow(true);
}

// Shared by ModifyUsing and DeleteUsing: the rows selected by the key in the buffer.
LONG CNmDb2Obj::WriteRows(int key, bool remove) {
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    // The same buffer supplies both the key and the new values, so ModifyUsing cannot change a key
    // column. A plan without key columns adds no WHERE and affects every row.
    QueryPlan plan;
    if (const LONG status = SetUpSetReadBy(key, 0, &plan); status != NMDB_OK) {
        return status;
    }
    BoundSql statement = remove ? dbstore::DeleteSql(*table_) : dbstore::UpdateSql(*table_, data_);
    dbstore::AddKeyWhere(statement, *table_, plan.keyColumns, data_);
    if (!RunChange(*connection_, statement)) {
        return NMDB_DUPLICATE;
    }
    // The count belongs to the latest change on the connection, so nothing may run between
    // RunChange and this line.
    return connection_->Changes() > 0 ? NMDB_OK : NMDB_NOT_FOUND;
}

LONG CNmDb2Obj::ModifyUsing(int key) {
    return WriteRows(key, false);
}

LONG CNmDb2Obj::DeleteUsing(int key) {
    return WriteRows(key, true);
}

// The current-row test comes before the connection test because rowIds_ may only be indexed at
// next_ - 1 after a successful Read.
LONG CNmDb2Obj::CheckCurrent(const CNmDbHndl* handle) const {
    if (const LONG status = CheckHandle(handle); status != NMDB_OK) {
        return status;
    }
    if (!handle->hasCurrent_) {
        return NMDB_BAD_HANDLE;
    }
    return Attached() ? NMDB_OK : NMDB_NOT_ATTACHED;
}

LONG CNmDb2Obj::ModifyCurrent(CNmDbHndl* handle) {
    if (const LONG status = CheckCurrent(handle); status != NMDB_OK) {
        return status;
    }
    BoundSql update = dbstore::UpdateSql(*table_, data_);
    dbstore::AddRowIdWhere(update, handle->rowIds_[handle->next_ - 1]);
    if (!RunChange(*connection_, update)) {
        return NMDB_DUPLICATE;
    }
    return connection_->Changes() > 0 ? NMDB_OK : NMDB_NOT_FOUND;
}

LONG CNmDb2Obj::DeleteCurrent(CNmDbHndl* handle) {
    if (const LONG status = CheckCurrent(handle); status != NMDB_OK) {
        return status;
    }
    BoundSql remove = dbstore::DeleteSql(*table_);
    dbstore::AddRowIdWhere(remove, handle->rowIds_[handle->next_ - 1]);
    RunChange(*connection_, remove);
    // Stops a second delete or modify of the same row; next_ stays, so the next Read continues
    // with the following row.
    handle->hasCurrent_ = false;
    return connection_->Changes() > 0 ? NMDB_OK : NMDB_NOT_FOUND;
}

LONG CNmDb2Obj::BeginBatch() {
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    // One transaction per connection: a second batch, of this or another table object
    // on the same connection, would nest.
    if (batchOpen_ || connection_->InTransaction()) {
        return NMDB_BAD_SEQUENCE;
    }
    connection_->BeginTransaction();
    // Set only after the transaction has begun: if that throws, the destructor has nothing to roll
    // back.
    batchOpen_ = true;
    return NMDB_OK;
}

LONG CNmDb2Obj::EndBatch() {
    if (!batchOpen_) {
        return NMDB_BAD_SEQUENCE;
    }
    // Cleared before the commit so that, whatever happens, the destructor does not roll back a
    // second time.
    batchOpen_ = false;
    try {
        connection_->Commit();
    } catch (...) {
        // A failed SQLite commit can leave the transaction open, which would block every later
        // batch on this connection.
        connection_->Rollback();
        throw;
    }
    return NMDB_OK;
}

LONG CNmDb2Obj::AddOneStart() {
    return BeginBatch();
}

LONG CNmDb2Obj::AddOneFinish() {
    return EndBatch();
}

// Does not ask for an open batch; without one the row is added on its own. The AddOne and WriteOne
// families share batchOpen_, so either Finish closes a batch begun by either Start.
LONG CNmDb2Obj::AddOne() {
    return AddNext();
}

LONG CNmDb2Obj::WriteOneStart() {
    return BeginBatch();
}

LONG CNmDb2Obj::WriteOneFinish() {
    return EndBatch();
}

LONG CNmDb2Obj::ReplaceRowById() {
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    LONG id = 0;
    if (const LONG status = GetId(&id); status != NMDB_OK) {
        return status;
    }
    if (id <= 0) {
        return NMDB_BAD_ID;
    }
    // The id column is kept (-1 skips none). SQLite's REPLACE removes any row that collides on a
    // unique key, not just the one with this id.
    return RunChange(*connection_, dbstore::InsertSql("INSERT OR REPLACE", *table_, data_, -1))
               ? NMDB_OK
               : NMDB_DUPLICATE;
}

LONG CNmDb2Obj::WriteOne() {
    return ReplaceRowById();
}

LONG CNmDb2Obj::GetId(LONG* id) {
    if (id == nullptr) {
        return NMDB_BAD_ID;
    }
    if (!HasId()) {
        return NMDB_NOT_SUPPORTED;
    }
    std::memcpy(id, static_cast<unsigned char*>(data_) + table_->columns[table_->idColumn].offset,
                sizeof *id);
    return NMDB_OK;
}

// Changes only the buffer; the row is written by a later Add or WriteOne.
LONG CNmDb2Obj::PutId(LONG id) {
    if (!HasId()) {
        return NMDB_NOT_SUPPORTED;
    }
    if (id <= 0) {
        return NMDB_BAD_ID;
    }
    std::memcpy(static_cast<unsigned char*>(data_) + table_->columns[table_->idColumn].offset, &id,
                sizeof id);
    return NMDB_OK;
}

LONG CNmDb2Obj::ReserveId(LONG* id) {
    if (id == nullptr) {
        return NMDB_BAD_ID;
    }
    if (!HasId()) {
        return NMDB_NOT_SUPPORTED;
    }
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    // The AUTOINCREMENT sequence is the table's row in sqlite_sequence; moving it on keeps
    // AddNext from ever handing out the reserved id.
    const bool ownTransaction = !connection_->InTransaction();
    if (ownTransaction) {
        connection_->BeginTransaction();
    }
    try {
        // Takes the higher of the sequence and the largest row id: with seq 7 and rowid 9 the next
        // id is 10, and with neither it is 1.
        Statement current(*connection_,
                          std::string("SELECT max(coalesce((SELECT seq FROM sqlite_sequence "
                                      "WHERE name = ?1), 0), coalesce(max(rowid), 0)) FROM ") +
                              table_->name);
        current.BindText(1, table_->name, std::strlen(table_->name));
        current.Step();
        const long long next = current.ColumnInt(0) + 1;
        LONG status = NMDB_BAD_ID;
        if (next <= kMaxId) {
            Statement update(*connection_, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1");
            update.BindText(1, table_->name, std::strlen(table_->name));
            update.BindInt(2, next);
            update.Step();
            // SQLite makes the sequence row at the table's first insert, so an unused table has
            // none to update.
            if (connection_->Changes() == 0) {
                Statement insert(*connection_,
                                 "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
                insert.BindText(1, table_->name, std::strlen(table_->name));
                insert.BindInt(2, next);
                insert.Step();
            }
            *id = static_cast<LONG>(next);
            status = NMDB_OK;
        }
        if (ownTransaction) {
            connection_->Commit();
        }
        return status;
    } catch (...) {
        // A transaction begun by someone else is left for its owner to end.
        if (ownTransaction) {
            connection_->Rollback();
        }
        throw;
    }
}

// Does not loop: Add calls InsertRow directly, and with no id column every field is stored as it
// stands.
LONG CNmDb2ObjNoId::AddNext() {
    return Add();
}
