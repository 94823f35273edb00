// MibTable: the rows of a walked table, numbered from 1, with a fixed column count.
//
// Rows are MibRow objects kept in a map keyed by the row number formatted with "%d";
// look-ups are exact-match on that text. The table owns the map but not the rows in it:
// a class that fills the table releases its rows (and their cells) itself. The table
// only grows.
//
// Not thread-safe.
#pragma once

#include <cstdint>

#include "platform/afx/afx.h"
#include "snmplib/query/mib_row.h"

class MibTable : public CObject {
  public:
    explicit MibTable(int columnCount);
    // Deletes the row map, not the rows in it.
    ~MibTable() override;
    MibTable(const MibTable&) = delete;
    MibTable& operator=(const MibTable&) = delete;

    // The row stored under rowNumber into *row; returns rowNumber, or -1 (with *row left
    // as it was) when there is none.
    virtual int GetRow(CObject** row, int rowNumber);
    virtual int GetRowCount();
    virtual int GetColumnCount();
    // Builds a MibRow from the parallel lists (cell i named by name i) and stores it under
    // rowNumber, replacing any row stored there (whose release stays with the caller).
    // Returns the new row's cell count (0 for two empty lists, which still adds a row), or
    // -1 without adding anything when the lists differ in length or a cell cannot be
    // added. The cells are not copied: the new row holds the same objects.
    virtual int AddRow(CObList* cells, CStringList* names, int rowNumber);
    // AddRow under rowCount + 1.
    virtual int AppendRow(CObList* cells, CStringList* names);

  protected:
    // Stores a row the caller built cell by cell under rowCount + 1, as AppendRow stores
    // the rows it builds (their release stays with the caller); returns its cell count.
    int AppendBuiltRow(MibRow* row);

    std::int32_t columnCount;
    std::int32_t rowCount;
    CMapStringToOb* rows;
};
