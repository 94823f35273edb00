// FirmTable: one conceptual table of an agent, read into memory by a column-by-column
// GETNEXT walk (all columns side by side, one request per step), and questions about its
// rows.
//
// Row n holds the in-scope variables of the n-th answer as SnmpVariable cells, numbered
// 1, 2, ... without gaps: when all columns are still in scope cell k is column k; after a
// shorter column has ended the cells move up (cell 2 may hold column 3). The queries ask
// for columns: a cell key "k" finds cell k only when that cell was read from column k, so
// a row that lacks a column is never selected or reported with another column's (or
// another row's) data. Where a table-wide query reports values of cells a row lacks, it
// gives an empty text in their place, so the values stay aligned row by row.
//
// The walk's outcome is Status(): 0 for a complete table; otherwise the code that stopped
// it (transaction_codes.h, query_status.h), and every query then returns that code
// instead of looking at the rows, so a walk that failed part way never looks like a
// complete table. An agent that answers a variable again, or one that does not come after
// the previous variable of its column, stops the walk with SNMP_TX_ERR_REPEATED_ROW (the
// offending row is stored, then the walk stops). A table longer than FIRM_TABLE_MAX_ROWS
// rows, or a walk that outlasts its time budget (walk_limits.h), stops it with
// QUERY_ERR_WALK_LIMIT: the agent decides how long a table is, never how long the caller
// waits or how much it holds.
//
// Owns its rows, their cells and its query; borrows the HostMgt, which must outlive it.
// The rows and cells the walk builds live in the table's own store (RowStore): they are
// the table's to end, never a caller's to delete.
// Single-threaded; the walk runs inside the constructor on the caller's thread and the
// engine dispatches window messages meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "snmplib/host/host_mgt.h"
#include "snmplib/query/mib_table.h"
#include "snmplib/query/response_text.h"
#include "snmplib/query/row_store.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/query/snmp_variable.h"

// As `rowpos`: select rows by instance instead of by a cell's value.
extern const char* const ROWPOS_INSTANCE;  // "-10"

class FirmTable : public MibTable {
  public:
    // tableOid: dotted text without a trailing dot. With startNow non-zero the whole walk
    // runs here; with 0 the table stays empty and no walk is ever started.
    FirmTable(CString tableOid, int columnCount, HostMgt* host, int startNow);
    ~FirmTable() override;

    // Stops a running walk at its next engine notice.
    void Cancel();
    int Status() const { return status; }
    const CString& EntryOid() const { return entryOid; }

    // Table-wide queries. Each returns Status() when it is not 0; otherwise it visits rows
    // 1..GetRowCount() and returns SNMP_TX_ERR_ROW_MISSING as soon as one is missing.
    //
    // For every row, the values of the cells under keys, appended row by row; returns the
    // row count.
    int GetColumnValues(CStringList* keys, CStringList* values);
    // For every selected row (see Selects), the values of the cells under keys; returns the
    // number of selected rows.
    int FindColumnValues(CStringList* keys, CString rowpos, CString match, CStringList* values);
    // As FindColumnValues for each match value in turn; a row is taken once per match value
    // that selects it. Returns the number of takes.
    int FindColumnValuesAny(CStringList* keys, CString rowpos, CStringList* matches,
                            CStringList* values);
    // For every row, the values of columns 1..GetColumnCount(); returns the row count.
    int GetAllValues(CStringList* values);
    // Every row object in order (owned by the table); on a missing row the out list is
    // emptied. Returns the row count.
    int GetRows(CObList* rows);
    // The selected row objects; on a missing row -1 (the out list emptied in value mode).
    int FindRows(CObList* rows, CString rowpos, CString match);
    int FindRowsAny(CObList* rows, CString rowpos, CStringList* matches);

    // On one row: the names (or values) of the cells under keys, or of columns
    // 1..GetColumnCount(). Returns their number; when the row lacks one of them the out
    // list is emptied and SNMP_TX_ERR_ROW_MISSING returned.
    int GetRowNames(MibRow* row, CStringList* keys, CStringList* names);
    int GetRowValues(MibRow* row, CStringList* keys, CStringList* values);
    int GetRowAllValues(MibRow* row, CStringList* values);

    // SET of one variable on host through a transaction of its own (no read-back). They
    // neither look at the table's status nor touch its rows. Returns Commit's code.
    static int SetInt(HostMgt* host, CString oid, int value, int kind);
    static int SetLong(HostMgt* host, CString oid, std::int32_t value, int kind);
    static int SetString(HostMgt* host, CString oid, CString value, int kind);

    // The walk's engine callback; the user value is the table.
    static void OnWalkResponse(LONG engineStatus, SnmpTarget* target, SnmpRequestContext* context,
                               SnmpPdu* response, DWORD_PTR user);

    // Appends a row of the response's in-scope variables. 0, SNMP_TX_ERR_NAME_TEXT or
    // SNMP_TX_ERR_VALUE_TEXT (nothing is stored then). On 0, *advances (when given) tells
    // whether every in-scope variable came after the last one read from its column.
    int AddResponseRow(SnmpPdu* response, const SnmpScopeFlags& flags, bool* advances = nullptr);
    // 1 when the last two rows hold a cell of the same name at the same position.
    int LastRowRepeats();

  private:
    void OnWalk(LONG engineStatus, SnmpRequestContext* context, SnmpPdu* response);
    // The cell read from column `key` ("%d" text) of the row, or null.
    SnmpVariable* ColumnCell(MibRow* row, const CString& key);
    // The column a key names: its number when the key is the "%d" text of one, else 0.
    static int ColumnNumber(const CString& key);
    // ColumnCell for a key whose number ColumnNumber gave already.
    SnmpVariable* ColumnCellOf(MibRow* row, int column, const CString& key);
    // GetRowNames and GetRowValues: `part` of each cell named by keys, or the row-missing
    // status (and `out` emptied) when the row lacks one.
    int GetRowCells(MibRow* row, CStringList* keys, CStringList* out,
                    CString (SnmpVariable::*part)());
    // Whether the row is taken for `match`: by its instance (column is then
    // kInstanceColumn) or by the value of the column that ColumnNumber(rowpos) gave.
    static constexpr int kInstanceColumn = -1;
    bool Selects(MibRow* row, int column, const CString& rowpos, const CString& match);
    // Appends the values of keys in the row (empty text for a cell the row lacks).
    void AppendValues(MibRow* row, CStringList* keys, CStringList* values);
    MibRow* RowAt(int number);
    int FindTakes(CString rowpos, CStringList* matches, CStringList* keys, CStringList* values,
                  CObList* rows);

    CString entryOid;
    std::int32_t status = 0;
    SnmpQuery* query = nullptr;
    SnmpCallback handler;
    std::int32_t cancelled = 0;
    SnmpPdu* columns = nullptr;  // the column names, matched against every answer
    // Per column, its last name (components and text): the next name of the column must
    // come after it, and its text starts from it.
    std::vector<OidTextMemo> nameTexts;
    // Read at the walk's first binary value, so that every cell of the table shows alike.
    SnmpRawModeReading rawMode;
    // Where each answer's texts are written before they are copied into their cell, kept
    // so that a long value text takes a heap block once per walk rather than per cell.
    std::string nameScratch;
    std::string valueScratch;
    // Where the rows and cells the walk builds are kept; they all go with the table.
    RowStore store;
    // The cells of the last two rows the walk built, by position, and their row numbers:
    // the repeat check reads their names without a look-up, as nothing changes a row the
    // walk built while it runs. [0] is the row before the last.
    struct BuiltRow {
        std::int32_t number = 0;
        std::vector<const SnmpVariable*> cells;
    };
    BuiltRow builtRows[2];
};
