// The SQL that the table objects run, built from a table's definition and the values in
// its record buffer. Every value travels as a numbered parameter, never inside the text.
#pragma once

#include <string>
#include <vector>

#include "dbstore/nmdb_schema.h"

namespace dbstore {

class Connection;
class Statement;

// The value of one buffer field. Text stops at the first NUL and never goes past
// width - 1 bytes, the most a well-formed field holds, even when the field has no NUL.
KeyValue ReadField(const ColumnDef& column, const void* buffer);

// Stores column `index` of the current row into its buffer field. Numbers that do not fit
// the field (only possible when someone wrote the file by other means) wrap as two's
// complement; text is cut to width - 1 bytes and the rest of the field is zero-filled.
void WriteField(const ColumnDef& column, const Statement& row, int index, void* buffer);

// Binds values to the parameters ?1, ?2, ... in order.
void BindAll(Statement& statement, const std::vector<KeyValue>& values);

// A statement's text and the values of its parameters ?1, ?2, ... in order.
struct BoundSql {
    std::string sql;
    std::vector<KeyValue> values;
};

// "SELECT rowid, <every column> FROM t WHERE <keys> ORDER BY <plan> LIMIT ?n": the key
// columns take the parameters from ?1, the row limit the one after them.
std::string SelectSql(const TableDef& table, const QueryPlan& plan);

// "<verb> INTO t (...) VALUES (...)" with the buffer's value of every column but
// `skipColumn` (-1 to skip none).
BoundSql InsertSql(const char* verb, const TableDef& table, const void* buffer, int skipColumn);

// "UPDATE t SET ..." with the buffer's value of every column but the id: ids are the
// database's, so an update never moves a row to another id.
BoundSql UpdateSql(const TableDef& table, const void* buffer);

// "DELETE FROM t".
BoundSql DeleteSql(const TableDef& table);

// Appends the WHERE clause that selects the rows whose key columns equal the buffer's
// (no clause, so every row, when there are no key columns).
void AddKeyWhere(BoundSql& statement, const TableDef& table, const std::vector<int>& keyColumns,
                 const void* buffer);

// Appends the WHERE clause that selects one row by its rowid.
void AddRowIdWhere(BoundSql& statement, long long rowId);

// Runs a statement that changes rows. Returns false when a constraint refused the change;
// other failures are raised as DbError.
bool RunChange(Connection& connection, const BoundSql& statement);

}  // namespace dbstore
