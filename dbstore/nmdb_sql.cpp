/*
 * Turns table descriptions and record buffers into SQL text with numbered parameters, and moves
 * values between buffers and statements. Only names and the sort order from constant descriptions
 * enter the text; buffer values go into a list bound by position. In a BoundSql, the value at
 * index n therefore belongs to parameter n + 1, and each builder must keep the two in step. The
 * insert, update and delete builders prepare a statement, the Where helpers may extend it, and
 * RunChange executes it.
 */
#include "dbstore/nmdb_sql.h"

#include <cstring>

#include "dbstore/connection.h"
#include "platform/win32/windef.h"

namespace dbstore {

// Copies numbers with memcpy, so a field needs no particular alignment in the buffer.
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
            // Stops at the NUL or at width - 1, so a 32-byte field gives at most 31 characters
            // even when no NUL is present.
            value.text.assign(text, strnlen(text, column.width - 1));
            break;
        }
    }
    return value;
}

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
            // Longer text is cut to leave room for the NUL, which the memset below supplies along
            // with a zeroed tail.
            if (length > column.width - 1) {
                length = column.width - 1;
            }
            std::memset(field, 0, column.width);
            std::memcpy(field, text, length);
            break;
        }
    }
}

void BindAll(Statement& statement, const std::vector<KeyValue>& values) {
    // SQLite numbers parameters from 1.
    int index = 1;
    for (const KeyValue& value : values) {
        if (value.isText) {
            statement.BindText(index, value.text.data(), value.text.size());
        } else {
            statement.BindInt(index, value.number);
        }
        ++index;
    }
}

namespace {

std::string Parameter(std::size_t number) {
    return "?" + std::to_string(number);
}

// Numbers its parameters from firstParameter, so it can follow a SET list: columns type and
// subType from 3 give " WHERE type = ?3 AND subType = ?4". No key columns give an empty string,
// which selects every row.
std::string WhereClause(const TableDef& table, const std::vector<int>& keyColumns,
                        std::size_t firstParameter) {
    std::string sql;
    for (std::size_t i = 0; i < keyColumns.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += table.columns[keyColumns[i]].name;
        sql += " = " + Parameter(firstParameter + i);
    }
    return sql;
}

}  // namespace

// For application_object keyed by applGroupId this gives "SELECT rowid, applGroupId, oId FROM
// application_object WHERE applGroupId = ?1 ORDER BY rowid LIMIT ?2". RunQuery depends on the
// rowid coming first and the limit last.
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
    sql += " LIMIT " + Parameter(plan.keyColumns.size() + 1);
    return sql;
}

BoundSql InsertSql(const char* verb, const TableDef& table, const void* buffer, int skipColumn) {
    BoundSql statement;
    std::string names;
    std::string parameters;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (static_cast<int>(i) == skipColumn) {
            continue;
        }
        // Stored before the parameter is named, so the list's size is its number. Skipping column
        // 0 of application_group still gives ?1 and ?2 for the other two.
        statement.values.push_back(ReadField(table.columns[i], buffer));
        names += names.empty() ? "" : ", ";
        names += table.columns[i].name;
        parameters += parameters.empty() ? "" : ", ";
        parameters += Parameter(statement.values.size());
    }
    statement.sql =
        std::string(verb) + " INTO " + table.name + " (" + names + ") VALUES (" + parameters + ")";
    return statement;
}

// Leaves out the id column, so a changed row keeps its id. The result has no WHERE and would
// change the whole table until a Where helper is applied.
BoundSql UpdateSql(const TableDef& table, const void* buffer) {
    BoundSql statement{std::string("UPDATE ") + table.name + " SET ", {}};
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (static_cast<int>(i) == table.idColumn) {
            continue;
        }
        // The separator is chosen before the value is added: an empty list means this is the first
        // assignment, even when column 0 was skipped.
        statement.sql += statement.values.empty() ? "" : ", ";
        statement.values.push_back(ReadField(table.columns[i], buffer));
        statement.sql += table.columns[i].name;
        statement.sql += " = " + Parameter(statement.values.size());
    }
    return statement;
}

// As it stands this deletes every row; callers narrow it with one of the Where helpers.
BoundSql DeleteSql(const TableDef& table) {
    return {std::string("DELETE FROM ") + table.name, {}};
}

void AddKeyWhere(BoundSql& statement, const TableDef& table, const std::vector<int>& keyColumns,
                 const void* buffer) {
    // The clause is built before its values are added, because its first number is the current
    // count plus one: after two SET values the key starts at ?3.
    statement.sql += WhereClause(table, keyColumns, statement.values.size() + 1);
    for (int column : keyColumns) {
        statement.values.push_back(ReadField(table.columns[column], buffer));
    }
}

// Adds its own WHERE, so use it once and never together with AddKeyWhere. Here the value goes in
// first, so the list's size is already its number.
void AddRowIdWhere(BoundSql& statement, long long rowId) {
    KeyValue value;
    value.number = rowId;
    statement.values.push_back(value);
    statement.sql += " WHERE rowid = " + Parameter(statement.values.size());
}

// Returns false when a constraint refused the change, which most callers report as NMDB_DUPLICATE.
// True does not mean that a row matched; for that, callers look at Changes().
bool RunChange(Connection& connection, const BoundSql& statement) {
    Statement change(connection, statement.sql);
    BindAll(change, statement.values);
    change.Step();
    return !change.ConstraintFailed();
}

}  // namespace dbstore
