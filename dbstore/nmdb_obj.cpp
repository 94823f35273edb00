#include "dbstore/nmdb_obj.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "dbstore/connection.h"
#include "dbstore/default_connection.h"
#include "dbstore/nmdb_error.h"

using dbstore::ColumnDef;
using dbstore::ColumnKind;
using dbstore::KeyValue;
using dbstore::QueryPlan;
using dbstore::Statement;
using dbstore::TableDef;

namespace {

constexpr long long kMaxId = std::numeric_limits<LONG>::max();

// The value of one buffer field. Text stops at the first NUL and never goes past
// width - 1 bytes, the most a well-formed field holds, even when the field has no NUL.
KeyValue ReadField(const ColumnDef& column, const void* buffer) {
    const auto* field = static_cast<const unsigned char*>(buffer) + column.offset;
    KeyValue value;
    switch (column.kind) {
        case ColumnKind::Int16: {
            SHORT number;
            std::memcpy(&number, field, sizeof number);
            value.number = number;
            break;
        }
        case ColumnKind::Int32: {
            LONG number;
            std::memcpy(&number, field, sizeof number);
            value.number = number;
            break;
        }
        case ColumnKind::Text: {
            const char* text = reinterpret_cast<const char*>(field);
            value.isText = true;
            value.text.assign(text, strnlen(text, column.width - 1));
            break;
        }
    }
    return value;
}

// Stores a selected column into its buffer field. Numbers that do not fit the field (only
// possible when someone wrote the file by other means) wrap as two's complement; text is
// cut to width - 1 bytes and the rest of the field is zero-filled.
void WriteField(const ColumnDef& column, const Statement& row, int index, void* buffer) {
    auto* field = static_cast<unsigned char*>(buffer) + column.offset;
    switch (column.kind) {
        case ColumnKind::Int16: {
            const auto number = static_cast<SHORT>(row.ColumnInt(index));
            std::memcpy(field, &number, sizeof number);
            break;
        }
        case ColumnKind::Int32: {
            const auto number = static_cast<LONG>(row.ColumnInt(index));
            std::memcpy(field, &number, sizeof number);
            break;
        }
        case ColumnKind::Text: {
            std::size_t length = 0;
            const char* text = row.ColumnText(index, &length);
            if (length > column.width - 1) {
                length = column.width - 1;
            }
            std::memset(field, 0, column.width);
            std::memcpy(field, text, length);
            break;
        }
    }
}

void Bind(Statement& statement, int index, const KeyValue& value) {
    if (value.isText) {
        statement.BindText(index, value.text.data(), value.text.size());
    } else {
        statement.BindInt(index, value.number);
    }
}

std::string WhereClause(const TableDef& table, const std::vector<int>& keyColumns,
                        int firstParameter) {
    std::string sql;
    for (std::size_t i = 0; i < keyColumns.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += table.columns[keyColumns[i]].name;
        sql += " = ?" + std::to_string(firstParameter + static_cast<int>(i));
    }
    return sql;
}

std::string SelectSql(const TableDef& table, const QueryPlan& plan) {
    std::string sql = "SELECT rowid";
    for (const ColumnDef& column : table.columns) {
        sql += ", ";
        sql += column.name;
    }
    sql += " FROM ";
    sql += table.name;
    sql += WhereClause(table, plan.keyColumns, 1);
    sql += " ORDER BY ";
    sql += plan.orderBy;
    sql += " LIMIT ?" + std::to_string(plan.keyColumns.size() + 1);
    return sql;
}

}  // namespace

void CNmDbHndl::DestroyHndl() {
    delete this;
}

CNmDb2Obj::CNmDb2Obj() = default;

CNmDb2Obj::~CNmDb2Obj() {
    if (batchOpen_ && connection_) {
        connection_->Rollback();
    }
}

void CNmDb2Obj::BindTable(const TableDef* table, void* data) {
    table_ = table;
    data_ = data;
}

bool CNmDb2Obj::HasId() const {
    return table_ != nullptr && table_->idColumn >= 0;
}

LONG CNmDb2Obj::SetPartitionMain(CNmDb3Setup* /*setup: the default connection either way*/) {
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

LONG CNmDb2Obj::SetUpSetReadBy(int, int, QueryPlan*) {
    return NMDB_BAD_KEY;
}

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

LONG CNmDb2Obj::RunQuery(CNmDbHndl* handle) {
    handle->rows_.clear();
    handle->rowIds_.clear();
    handle->next_ = 0;
    handle->hasCurrent_ = false;

    Statement select(*connection_, SelectSql(*table_, handle->plan_));
    int parameter = 1;
    for (const KeyValue& value : handle->keyValues_) {
        Bind(select, parameter++, value);
    }
    const long long limit = handle->maxRows_ == 0xFFFFFFFF ? -1 : handle->maxRows_;
    select.BindInt(parameter, limit);

    // Each row is copied into a scratch buffer of the table's layout: fields the table does
    // not store (padding) stay zero.
    std::vector<unsigned char> scratch(table_->bufferSize);
    while (select.Step()) {
        std::fill(scratch.begin(), scratch.end(), 0);
        for (std::size_t i = 0; i < table_->columns.size(); ++i) {
            WriteField(table_->columns[i], select, static_cast<int>(i) + 1, scratch.data());
        }
        handle->rows_.insert(handle->rows_.end(), scratch.begin(), scratch.end());
        handle->rowIds_.push_back(select.ColumnInt(0));
    }
    return NMDB_OK;
}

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
    if (handle->next_ >= handle->RowCount()) {
        handle->hasCurrent_ = false;
        return NMDB_NO_MORE_ROWS;
    }
    std::memcpy(data_, handle->rows_.data() + handle->next_ * table_->bufferSize,
                table_->bufferSize);
    ++handle->next_;
    handle->hasCurrent_ = true;
    return NMDB_OK;
}

LONG CNmDb2Obj::ReadBy(int key) {
    CNmDbHndl* handle = SetReadBy(key, 0, 1);
    if (handle == nullptr) {
        return NMDB_NO_MEMORY;
    }
    const LONG status = Read(handle);
    handle->DestroyHndl();
    return status;
}

LONG CNmDb2Obj::InsertRow(bool assignId) {
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    std::string names;
    std::string values;
    std::vector<KeyValue> bound;
    for (std::size_t i = 0; i < table_->columns.size(); ++i) {
        if (assignId && static_cast<int>(i) == table_->idColumn) {
            continue;
        }
        names += names.empty() ? "" : ", ";
        names += table_->columns[i].name;
        bound.push_back(ReadField(table_->columns[i], data_));
        values += values.empty() ? "?" : ", ?";
        values += std::to_string(bound.size());
    }
    Statement insert(*connection_, std::string("INSERT INTO ") + table_->name + " (" + names +
                                       ") VALUES (" + values + ")");
    for (std::size_t i = 0; i < bound.size(); ++i) {
        Bind(insert, static_cast<int>(i) + 1, bound[i]);
    }
    insert.Step();
    if (insert.ConstraintFailed()) {
        return NMDB_DUPLICATE;
    }
    if (!HasId()) {
        return NMDB_OK;
    }
    const long long id = connection_->LastInsertRowId();
    if (id <= 0 || id > kMaxId) {
        // The 32-bit id space is used up: the row cannot be named by a LONG, so it must
        // not stay behind.
        Statement undo(*connection_,
                       std::string("DELETE FROM ") + table_->name + " WHERE rowid = ?1");
        undo.BindInt(1, id);
        undo.Step();
        return NMDB_BAD_ID;
    }
    const auto newId = static_cast<LONG>(id);
    std::memcpy(static_cast<unsigned char*>(data_) + table_->columns[table_->idColumn].offset,
                &newId, sizeof newId);
    return NMDB_OK;
}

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
    QueryPlan plan;
    if (const LONG status = SetUpSetReadBy(key, 0, &plan); status != NMDB_OK) {
        return status;
    }
    std::string sql;
    std::vector<KeyValue> bound;
    if (remove) {
        sql = std::string("DELETE FROM ") + table_->name;
    } else {
        sql = std::string("UPDATE ") + table_->name + " SET ";
        bool first = true;
        for (std::size_t i = 0; i < table_->columns.size(); ++i) {
            if (static_cast<int>(i) == table_->idColumn) {
                continue;  // ids are the database's; a modify never moves a row to another
            }
            bound.push_back(ReadField(table_->columns[i], data_));
            sql += first ? "" : ", ";
            sql += table_->columns[i].name;
            sql += " = ?" + std::to_string(bound.size());
            first = false;
        }
    }
    const int firstKey = static_cast<int>(bound.size()) + 1;
    for (int column : plan.keyColumns) {
        bound.push_back(ReadField(table_->columns[column], data_));
    }
    sql += WhereClause(*table_, plan.keyColumns, firstKey);

    Statement statement(*connection_, sql);
    for (std::size_t i = 0; i < bound.size(); ++i) {
        Bind(statement, static_cast<int>(i) + 1, bound[i]);
    }
    statement.Step();
    if (statement.ConstraintFailed()) {
        return NMDB_DUPLICATE;
    }
    return connection_->Changes() > 0 ? NMDB_OK : NMDB_NOT_FOUND;
}

LONG CNmDb2Obj::ModifyUsing(int key) {
    return WriteRows(key, false);
}

LONG CNmDb2Obj::DeleteUsing(int key) {
    return WriteRows(key, true);
}

LONG CNmDb2Obj::ModifyCurrent(CNmDbHndl* handle) {
    if (const LONG status = CheckHandle(handle); status != NMDB_OK) {
        return status;
    }
    if (!handle->hasCurrent_) {
        return NMDB_BAD_HANDLE;
    }
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    std::string sql = std::string("UPDATE ") + table_->name + " SET ";
    std::vector<KeyValue> bound;
    for (std::size_t i = 0; i < table_->columns.size(); ++i) {
        if (static_cast<int>(i) == table_->idColumn) {
            continue;
        }
        bound.push_back(ReadField(table_->columns[i], data_));
        sql += bound.size() == 1 ? "" : ", ";
        sql += table_->columns[i].name;
        sql += " = ?" + std::to_string(bound.size());
    }
    sql += " WHERE rowid = ?" + std::to_string(bound.size() + 1);
    Statement update(*connection_, sql);
    for (std::size_t i = 0; i < bound.size(); ++i) {
        Bind(update, static_cast<int>(i) + 1, bound[i]);
    }
    update.BindInt(static_cast<int>(bound.size()) + 1, handle->rowIds_[handle->next_ - 1]);
    update.Step();
    if (update.ConstraintFailed()) {
        return NMDB_DUPLICATE;
    }
    return connection_->Changes() > 0 ? NMDB_OK : NMDB_NOT_FOUND;
}

LONG CNmDb2Obj::DeleteCurrent(CNmDbHndl* handle) {
    if (const LONG status = CheckHandle(handle); status != NMDB_OK) {
        return status;
    }
    if (!handle->hasCurrent_) {
        return NMDB_BAD_HANDLE;
    }
    if (!Attached()) {
        return NMDB_NOT_ATTACHED;
    }
    Statement remove(*connection_,
                     std::string("DELETE FROM ") + table_->name + " WHERE rowid = ?1");
    remove.BindInt(1, handle->rowIds_[handle->next_ - 1]);
    remove.Step();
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
    batchOpen_ = true;
    return NMDB_OK;
}

LONG CNmDb2Obj::EndBatch() {
    if (!batchOpen_) {
        return NMDB_BAD_SEQUENCE;
    }
    batchOpen_ = false;
    try {
        connection_->Commit();
    } catch (...) {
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
    std::string names;
    std::string values;
    std::vector<KeyValue> bound;
    for (const ColumnDef& column : table_->columns) {
        names += names.empty() ? "" : ", ";
        names += column.name;
        bound.push_back(ReadField(column, data_));
        values += values.empty() ? "?" : ", ?";
        values += std::to_string(bound.size());
    }
    Statement replace(*connection_, std::string("INSERT OR REPLACE INTO ") + table_->name + " (" +
                                        names + ") VALUES (" + values + ")");
    for (std::size_t i = 0; i < bound.size(); ++i) {
        Bind(replace, static_cast<int>(i) + 1, bound[i]);
    }
    replace.Step();
    return replace.ConstraintFailed() ? NMDB_DUPLICATE : NMDB_OK;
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
        if (ownTransaction) {
            connection_->Rollback();
        }
        throw;
    }
}

LONG CNmDb2ObjNoId::AddNext() {
    return Add();
}
LONG CNmDb2ObjNoId::WriteOneStart() {
    return NMDB_NOT_SUPPORTED;
}
LONG CNmDb2ObjNoId::WriteOneFinish() {
    return NMDB_NOT_SUPPORTED;
}
LONG CNmDb2ObjNoId::WriteOne() {
    return NMDB_NOT_SUPPORTED;
}
LONG CNmDb2ObjNoId::GetId(LONG*) {
    return NMDB_NOT_SUPPORTED;
}
LONG CNmDb2ObjNoId::PutId(LONG) {
    return NMDB_NOT_SUPPORTED;
}
LONG CNmDb2ObjNoId::ReserveId(LONG*) {
    return NMDB_NOT_SUPPORTED;
}

LONG CNmDb2ObjReadOnly::Add() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::AddNext() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::ModifyUsing(int) {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::ModifyCurrent(CNmDbHndl*) {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::DeleteUsing(int) {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::DeleteCurrent(CNmDbHndl*) {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::AddOneStart() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::AddOneFinish() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::AddOne() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::WriteOneStart() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::WriteOneFinish() {
    return NMDB_READ_ONLY;
}
LONG CNmDb2ObjReadOnly::WriteOne() {
    return NMDB_READ_ONLY;
}
