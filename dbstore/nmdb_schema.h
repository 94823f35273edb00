// Column descriptions of the console tables, shared by the generic table code.
//
// Each table is described once: its SQL name, the buffer it maps to and, per column, the
// buffer field that holds it. The table code builds its statements from these constant
// descriptions only; values always travel as bound parameters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dbstore {

enum class ColumnKind { Int16, Int32, Text };

struct ColumnDef {
    const char* name;  // SQL column name (same as the buffer field)
    ColumnKind kind;
    std::size_t offset;  // of the field within the buffer
    std::size_t width;   // bytes of the field (text: including the NUL)
};

struct TableDef {
    const char* name;        // SQL table name
    std::size_t bufferSize;  // sizeof the buffer struct
    int idColumn;            // index in columns of the assigned id, or -1
    std::vector<ColumnDef> columns;
};

// What a key number and a sort order select: the columns whose buffer values must match
// (empty: every row), and the ORDER BY list (constant text of column names).
struct QueryPlan {
    std::vector<int> keyColumns;
    const char* orderBy = "rowid";
};

// The five tables.
const TableDef& ApplicationTable();
const TableDef& ApplicationGroupTable();
const TableDef& ApplicationTypeTable();
const TableDef& ApplicationObjectTable();
const TableDef& NObjSubTypeTable();

}  // namespace dbstore

namespace dbstore {

// One key value taken from the buffer when a query starts: a number or a text.
struct KeyValue {
    bool isText = false;
    long long number = 0;
    std::string text;
};

}  // namespace dbstore
