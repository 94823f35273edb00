// MibRow: the cells of one table row, each with the variable name it was read under.
//
// Cells and names are kept in two maps keyed by the cell's position formatted with "%d"
// ("1", "2", ...; "01" is not the key of position 1). Look-ups are exact-match on that
// text. The row owns its two maps but not the cell objects: whoever fills the row
// deletes the cells (the table reader does so when it is destroyed).
//
// Look-ups that miss return -1 and leave the out argument as it was; test the result
// before using the out argument. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx/afx.h"
#include "snmplib/query/row_store.h"

class MibRow : public CObject {
  public:
    MibRow();
    // Empties both maps; the cells are not deleted.
    ~MibRow() override;
    MibRow(const MibRow&) = delete;
    MibRow& operator=(const MibRow&) = delete;

    // The cell at position 1.
    virtual int GetFirstCell(CObject** cell);
    // The cell at *position + 1; *position is not advanced (store the returned position).
    virtual int GetNextCell(CObject** cell, int* position);
    virtual int GetCellCount();
    // Stores the cell and its name at position cellCount + 1. Returns the new cell count,
    // or -1 when the maps no longer agree with the count (see SetCell).
    virtual int AddCell(CString name, CObject* cell);
    // The cell under the position text; returns atoi(key) when found, -1 otherwise.
    virtual int GetCellByKey(CObject** cell, CString key);
    // The cell at position; returns the position when found, -1 otherwise.
    virtual int GetCell(CObject** cell, int position);
    virtual int GetNameByKey(CString* name, CString key);
    virtual int GetName(CString* name, int position);
    // Stores the cell and its name at any position (replacing what was there); the cell
    // count becomes the number of cells held. Returns the position, or -1 when the two
    // maps hold different numbers of entries.
    virtual int SetCell(int position, CString name, CObject* cell);
    // Always 1.
    virtual int GetKind();

    // Deletes every cell object the row holds and empties it: for the owner of the cells.
    // Cells an owner built in a store are ended through it.
    void DeleteCells(RowStore* store = nullptr);

    // The name stored under the position text, without copying it, or null; valid until
    // the cell at that position is replaced.
    const CString* PeekName(const char* key) const;

  protected:
    CMapStringToOb* cells;
    CMapStringToString* names;
    std::int32_t cellCount;

  private:
    // What cells and names point at: a table holds a row per answer, and maps inside the
    // row cost no allocation of their own, nor do the entries of a row of a few cells.
    static constexpr std::size_t kInlineCells = 3;
    MapWithInlineEntries<CMapStringToOb, kInlineCells> cellMap{10};
    MapWithInlineEntries<CMapStringToString, kInlineCells> nameMap{10};
};

// The "%d" text of a position: the key of rows and cells.
CString MibKey(int position);

// The same text in a buffer of its own, for look-ups, which take the key as text.
class MibKeyText {
  public:
    explicit MibKeyText(int position);
    operator const char*() const { return text_; }  // NOLINT: used where a key text goes

  private:
    char text_[24];  // a sign, 20 digits and the NUL
};
