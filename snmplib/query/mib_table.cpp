/*
 * Files rows under the text of their number and finds them the same way. Both append paths take
 * rowCount + 1 as the next number, so rows run from 1 without gaps as long as AddRow is not given
 * other numbers directly. AppendRow has the row built from parallel lists, while AppendBuiltRow
 * stores a finished one.
 */
#include "snmplib/query/mib_table.h"

MibTable::MibTable(int columnCount)
    : columnCount(columnCount), rowCount(0), rows(new CMapStringToOb(10)) {}

MibTable::~MibTable() {
    delete rows;
}

int MibTable::GetRow(CObject** row, int rowNumber) {
    CObject* found = nullptr;
    if (!rows->Lookup(MibKeyText(rowNumber), found)) {
        return -1;
    }
    if (row) {
        *row = found;
    }
    return rowNumber;
}

int MibTable::GetRowCount() {
    return rowCount;
}

int MibTable::GetColumnCount() {
    return columnCount;
}

int MibTable::AddRow(CObList* cells, CStringList* names, int rowNumber) {
    if (!cells || !names || cells->GetCount() != names->GetCount()) {
        return -1;
    }
    MibRow* row = new MibRow();
    int result = 0;
    POSITION cellPos = cells->GetHeadPosition();
    POSITION namePos = names->GetHeadPosition();
    while (cellPos && namePos && result != -1) {
        CObject* cell = cells->GetNext(cellPos);
        const CString& name = names->GetNext(namePos);
        result = row->AddCell(name, cell);
    }
    if (result == -1) {
        // Deleting the row frees only its maps; the cells added so far stay alive in the caller's
        // list.
        delete row;
        return -1;
    }
    (*rows)[MibKeyText(rowNumber)] = row;
    ++rowCount;
    return result;
}

int MibTable::AppendBuiltRow(MibRow* row) {
    (*rows)[MibKeyText(rowCount + 1)] = row;
    ++rowCount;
    return row->GetCellCount();
}

int MibTable::AppendRow(CObList* cells, CStringList* names) {
    return AddRow(cells, names, rowCount + 1);
}
