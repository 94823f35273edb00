// CNmDb2Obj and its two refinements: the table objects of the console database layer.
#pragma once

#include <memory>
#include <string>

#include "dbstore/nmdb_handle.h"
#include "dbstore/nmdb_schema.h"
#include "dbstore/nmdb_setup.h"
#include "dbstore/nmdb_status.h"
#include "platform/win32/windef.h"

namespace dbstore {
class Connection;
}

// One table of the console database, seen through one record buffer.
//
// A table object owns its buffer (GetData); the buffer exists from construction and lives
// as long as the object. Callers put key fields or whole rows into the buffer and call the
// operations below; Read copies selected rows into it. Before any other operation the
// object must be attached to the default connection with SetPartitionMain; until then the
// operations return NMDB_NOT_ATTACHED.
//
// Key numbers and sort orders are those of each table class (see nmdb_tables.h). A key
// selects rows by the values its fields have in the buffer at the time of the call.
//
// Results: every operation returns a status of nmdb_status.h (0 success). Failures of the
// storage itself (lock held past the busy time-out, disk error, a file that is not a
// database) are raised as dbstore::DbError, except in SetPartitionMain, which reports a
// failure to open as NMDB_OPEN_FAILED so that callers see it as a plain status.
//
// Not thread-safe: the table objects of a process share the default connection, and with it
// the last-insert id, the change count and any open batch, so all of them are used from one
// thread (the system creates no threads of its own).
class ZENT_EXPORT CNmDb2Obj {
  public:
    CNmDb2Obj();
    CNmDb2Obj(const CNmDb2Obj&) = delete;
    CNmDb2Obj& operator=(const CNmDb2Obj&) = delete;

    // Attaches the table to the default connection, opening it (and creating the directory,
    // file and schema) when no one has it open. setup may be null; the connection is the
    // same either way. Returns NMDB_OK, or NMDB_OPEN_FAILED with the reason in
    // GetLastErrorText(). Never throws. Attaching again is harmless.
    virtual LONG SetPartitionMain(CNmDb3Setup* setup);

    // Attaches to a named partition. Only the default one exists: a null or empty name does
    // what SetPartitionMain(nullptr) does; any other name gives NMDB_NOT_SUPPORTED.
    virtual LONG SetPartition(const char* partitionName);

    // Starts a query: selects the rows whose key fields equal the buffer's (key 0 usually
    // means every row), ordered by the sort order, at most maxRows of them (0xFFFFFFFF: all).
    // Returns a new handle owned by the caller (free it with DestroyHndl), or null when
    // memory runs out. The handle's GetStatus() is NMDB_OK, or NMDB_BAD_KEY / NMDB_BAD_SORT
    // / NMDB_NOT_ATTACHED, in which case it selects nothing.
    virtual CNmDbHndl* SetReadBy(int key, int sort, DWORD maxRows);

    // Runs the handle's query again with the key values it started with and rewinds it.
    virtual LONG ResetReadBy(CNmDbHndl* handle);

    // Copies the handle's next row into the buffer: NMDB_OK, or NMDB_NO_MORE_ROWS at the
    // end; NMDB_BAD_HANDLE for a null handle or one of another table.
    virtual LONG Read(CNmDbHndl* handle);

    // Reads the first row selected by the key (sort order 0) into the buffer, without a
    // handle: NMDB_OK or NMDB_NO_MORE_ROWS.
    virtual LONG ReadBy(int key);

    // Adds the buffer as a new row. For tables with ids, a positive id in the buffer is used
    // as it is (NMDB_DUPLICATE when taken), and an id of 0 or less is assigned as by AddNext.
    virtual LONG Add();

    // Adds the buffer as a new row with a new id assigned by the database (from 1, never
    // reused, never 0), written back into the buffer's id field.
    virtual LONG AddNext();

    // Gives the rows selected by the key the buffer's values (all fields but the id).
    // NMDB_NOT_FOUND when no row matched.
    virtual LONG ModifyUsing(int key);

    // Gives the handle's current row (the one its last Read returned) the buffer's values.
    virtual LONG ModifyCurrent(CNmDbHndl* handle);

    // Deletes the rows selected by the key. NMDB_NOT_FOUND when no row matched.
    virtual LONG DeleteUsing(int key);

    // Deletes the handle's current row.
    virtual LONG DeleteCurrent(CNmDbHndl* handle);

    // A batch of adds: AddOneStart opens a transaction, each AddOne adds the buffer as a new
    // row (as AddNext), AddOneFinish commits them together. A table object destroyed with
    // its batch still open rolls the batch back. NMDB_BAD_SEQUENCE for a second Start or a
    // Finish without Start.
    virtual LONG AddOneStart();
    virtual LONG AddOneFinish();
    virtual LONG AddOne();

    // A batch of writes by id: like the AddOne family, but WriteOne stores the buffer under
    // its own id, replacing the row with that id when there is one (NMDB_BAD_ID for an id
    // of 0 or less).
    virtual LONG WriteOneStart();
    virtual LONG WriteOneFinish();
    virtual LONG WriteOne();

    // The id field of the buffer: GetId copies it to *id, PutId sets it. NMDB_BAD_ID for a
    // null pointer or a PutId of 0 or less.
    virtual LONG GetId(LONG* id);
    virtual LONG PutId(LONG id);

    // Takes a new id from the table's sequence without adding a row, so that a later Add
    // or WriteOne can use it; AddNext never hands it out again.
    virtual LONG ReserveId(LONG* id);

  protected:
    // Binds the object to its table description; called by SetPartitionMain. Table classes
    // return NMDB_OK; the bare base has no table and returns NMDB_NOT_SUPPORTED.
    virtual LONG SetUpPartition();

    // Translates a key number and a sort order into the columns that must match and the
    // row order. Returns NMDB_OK, NMDB_BAD_KEY or NMDB_BAD_SORT.
    virtual LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan);

  public:
    // Rolls back a batch still open and detaches from the connection. Never throws.
    virtual ~CNmDb2Obj();

    // The record buffer (null for the bare base class). Lives as long as the object.
    void* GetData() const { return data_; }

    // The reason of the last NMDB_OPEN_FAILED from SetPartitionMain, or "".
    const char* GetLastErrorText() const { return lastError_.c_str(); }

  protected:
    // Set by the table class's constructor: its description and buffer.
    void BindTable(const dbstore::TableDef* table, void* data);

    // Shared steps of the operations, for the refinements below.
    LONG InsertRow(bool assignId);
    LONG ReplaceRowById();
    LONG BeginBatch();
    LONG EndBatch();
    bool Attached() const { return connection_ != nullptr; }
    bool HasId() const;

  private:
    LONG RunQuery(CNmDbHndl* handle);
    LONG CheckHandle(const CNmDbHndl* handle) const;
    // CheckHandle, then a current row (NMDB_BAD_HANDLE) and a connection (NMDB_NOT_ATTACHED).
    LONG CheckCurrent(const CNmDbHndl* handle) const;
    LONG WriteRows(int key, bool remove);

    const dbstore::TableDef* table_ = nullptr;
    void* data_ = nullptr;
    std::shared_ptr<dbstore::Connection> connection_;
    bool batchOpen_ = false;
    std::string lastError_;
};

// A table without a row id (group types, group objects): AddNext adds as Add does, and the
// id operations and the WriteOne family answer NMDB_NOT_SUPPORTED.
class ZENT_EXPORT CNmDb2ObjNoId : public CNmDb2Obj {
  public:
    LONG AddNext() override;
    LONG WriteOneStart() override { return NMDB_NOT_SUPPORTED; }
    LONG WriteOneFinish() override { return NMDB_NOT_SUPPORTED; }
    LONG WriteOne() override { return NMDB_NOT_SUPPORTED; }
    LONG GetId(LONG*) override { return NMDB_NOT_SUPPORTED; }
    LONG PutId(LONG) override { return NMDB_NOT_SUPPORTED; }
    LONG ReserveId(LONG*) override { return NMDB_NOT_SUPPORTED; }
};

// A table that is read-only through its table class: every add, modify and delete answers
// NMDB_READ_ONLY and writes nothing. The table is filled by dbstore::LoadSubtypes.
class ZENT_EXPORT CNmDb2ObjReadOnly : public CNmDb2ObjNoId {
  public:
    LONG Add() override { return NMDB_READ_ONLY; }
    LONG AddNext() override { return NMDB_READ_ONLY; }
    LONG ModifyUsing(int) override { return NMDB_READ_ONLY; }
    LONG ModifyCurrent(CNmDbHndl*) override { return NMDB_READ_ONLY; }
    LONG DeleteUsing(int) override { return NMDB_READ_ONLY; }
    LONG DeleteCurrent(CNmDbHndl*) override { return NMDB_READ_ONLY; }
    LONG AddOneStart() override { return NMDB_READ_ONLY; }
    LONG AddOneFinish() override { return NMDB_READ_ONLY; }
    LONG AddOne() override { return NMDB_READ_ONLY; }
    LONG WriteOneStart() override { return NMDB_READ_ONLY; }
    LONG WriteOneFinish() override { return NMDB_READ_ONLY; }
    LONG WriteOne() override { return NMDB_READ_ONLY; }
};
