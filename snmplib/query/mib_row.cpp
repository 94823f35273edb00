/*
 * Keeps a row's cells and names in step: each write puts one entry in both maps under the same
 * position text, then compares the map sizes. Appending takes its position from cellCount, so
 * positions stay gapless while a row grows by AddCell alone; SetCell can leave holes and recounts
 * from the map. Look-ups by number first build the key text. Destruction drops only the map
 * entries, so an owner that wants the cells gone calls DeleteCells first.
 */
#include "snmplib/query/mib_row.h"

#include <cstdlib>
#include <utility>

#include "snmplib/text/decimal_text.h"

MibKeyText::MibKeyText(int position) {
    // The "%d" text, written without the formatter: tables look keys up for every cell.
    static_assert(sizeof text_ > snmptext::kDecimalMax, "room for the text and its NUL");
    *snmptext::WriteDecimal(text_, static_cast<long long>(position)) = '\0';
}

CString MibKey(int position) {
    return CString(MibKeyText(position));
}

// The pointers are declared before the maps they point at, so only addresses are taken here;
// nothing may use the maps until the body runs.
MibRow::MibRow() : cells(&cellMap), names(&nameMap), cellCount(0) {}

MibRow::~MibRow() {
    cells->RemoveAll();
    names->RemoveAll();
}

void MibRow::DeleteCells(RowStore* store) {
    for (POSITION pos = cells->GetStartPosition(); pos;) {
        CObject* cell = cells->GetNextValue(pos);
        if (store) {
            store->End(cell);
        } else {
            delete cell;
        }
    }
    // The entries still point at ended cells until this step; with the maps and the count cleared,
    // a second call finds nothing to delete.
    cells->RemoveAll();
    names->RemoveAll();
    cellCount = 0;
}

int MibRow::GetFirstCell(CObject** cell) {
    return GetCell(cell, 1);
}

int MibRow::GetNextCell(CObject** cell, int* position) {
    if (!position) {
        return -1;
    }
    return GetCell(cell, *position + 1);
}

int MibRow::GetCellCount() {
    return cellCount;
}

int MibRow::AddCell(CString name, CObject* cell) {
    const MibKeyText key(cellCount + 1);
    (*cells)[key] = cell;
    (*names)[key] = std::move(name);
    if (cells->GetCount() != names->GetCount()) {
        return -1;
    }
    // With cells set at positions 1 and 3, cellCount is 2 and the new key "3" replaces an entry:
    // the maps still hold 2, not 3, so the result is -1.
    if (cellCount + 1 != cells->GetCount()) {
        return -1;
    }
    return ++cellCount;
}

int MibRow::GetCellByKey(CObject** cell, CString key) {
    CObject* found = nullptr;
    if (!cells->Lookup(key, found)) {
        return -1;
    }
    if (cell) {
        *cell = found;
    }
    return std::atoi(key);
}

int MibRow::GetCell(CObject** cell, int position) {
    CObject* found = nullptr;
    if (!cells->Lookup(MibKeyText(position), found)) {
        return -1;
    }
    if (cell) {
        *cell = found;
    }
    return position;
}

int MibRow::GetNameByKey(CString* name, CString key) {
    const CString* found = names->LookupPtr(key);
    if (!found) {
        return -1;
    }
    if (name) {
        *name = *found;
    }
    return std::atoi(key);
}

int MibRow::GetName(CString* name, int position) {
    const CString* found = names->LookupPtr(MibKeyText(position));
    if (!found) {
        return -1;
    }
    if (name) {
        *name = *found;
    }
    return position;
}

const CString* MibRow::PeekName(const char* key) const {
    return names->LookupPtr(key);
}

int MibRow::SetCell(int position, CString name, CObject* cell) {
    const MibKeyText key(position);
    (*cells)[key] = cell;
    (*names)[key] = std::move(name);
    if (cells->GetCount() != names->GetCount()) {
        return -1;
    }
    cellCount = static_cast<std::int32_t>(cells->GetCount());
    return position;
}

int MibRow::GetKind() {
    return 1;
}
