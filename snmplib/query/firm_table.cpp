/*
 * Reads an SNMP table into memory by walking its columns side by side, one answer per row, then
 * serves look-ups from the stored rows. Unless startNow is 0, the constructor runs the whole walk:
 * OnWalk receives the engine's events, turns each in-scope answer into a row, and either hands the
 * answer to the query or finishes the walk. status links the two halves, as the value and row
 * getters return it instead of data when it is not SNMP_TX_OK. The Set methods stand apart and
 * write through transactions of their own.
 */
#include "snmplib/query/firm_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/snmp_transaction.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/query/walk_limits.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/value_text.h"

// Cannot be mistaken for a column, since ColumnNumber accepts only numbers from 1 upwards.
const char* const ROWPOS_INSTANCE = "-10";

namespace {

// FIRM_TABLE_WALK_BUDGET_EXCHANGES of the host's worst case for one exchange (every send
// waiting its whole time-out), in milliseconds; at least one exchange of one second, as
// the engine waits at least that long per send.
std::uint32_t WalkBudgetMilliseconds(const HostMgt* host) {
    // A time-out of 5 and 2 retries give 3 sends of 5 seconds, so 15,000 ms for each exchange in
    // the budget. A null host counts as one send of one second.
    const std::uint64_t seconds = host && host->Timeout() > 0 ? host->Timeout() : 1;
    const std::uint64_t sends = host && host->Retries() > 0 ? host->Retries() + 1ull : 1;
    // sends is 64 bits wide, so the whole product is computed in 64 bits and cut to the limit only
    // afterwards.
    const std::uint64_t budget = FIRM_TABLE_WALK_BUDGET_EXCHANGES * sends * seconds * 1000;
    // The tick count is 32 bits wide: a budget must stay below its wrap.
    constexpr std::uint64_t kLongest = 0x7FFFFFFF;
    return static_cast<std::uint32_t>(budget < kLongest ? budget : kLongest);
}

}  // namespace

// The handler carries this object's address as its user value, which is how the static
// OnWalkResponse finds its way back. For columnCount 3 the walk starts from the names
// tableOid.1.1, tableOid.1.2 and tableOid.1.3.
FirmTable::FirmTable(CString tableOid, int columnCount, HostMgt* host, int startNow)
    : MibTable(columnCount),
      entryOid(tableOid + ".1"),
      handler{&FirmTable::OnWalkResponse, reinterpret_cast<DWORD_PTR>(this)} {
    const CString columnPrefix = tableOid + ".1" + ".";
    CStringList columnOids(10);
    for (int n = 1; n <= columnCount; ++n) {
        columnOids.AddTail(columnPrefix + MibKey(n));
    }
    nameTexts.resize(columnCount > 0 ? static_cast<size_t>(columnCount) : 0);
    query = new (std::nothrow) SnmpQuery(host);
    if (!query) {
        status = QUERY_ERR_MAKE_PDU;
        return;
    }
    if (!startNow) {
        return;
    }
    columns = SnmpMakeScopeBase(&columnOids);
    // The one beyond the row limit leaves room for the answer that shows whether a full table ends
    // there or has a row too many.
    query->SetWalkBound(FIRM_TABLE_MAX_ROWS + 1, WalkBudgetMilliseconds(host));
    const int walked = query->Walk(&columnOids, &handler);
    // What the handler stored while the walk ran (an error status, an answer that could not
    // be read, a repeat) outlives the walk's own success.
    if (walked != QUERY_OK) {
        status = walked;
    }
    // Without a scope base no answer can be judged, so an otherwise error-free walk must not pass
    // for an empty table. An error already stored takes precedence.
    if (!columns && status == SNMP_TX_OK) {
        status = QUERY_ERR_ADD_NAME;
    }
}

FirmTable::~FirmTable() {
    cancelled = 1;
    // Every row the walk stored, and every cell of it, whatever its position: a walk
    // through the maps rather than a look-up per position.
    for (POSITION rowPos = rows->GetStartPosition(); rowPos;) {
        CString rowKey;
        CObject* row = nullptr;
        rows->GetNextAssoc(rowPos, rowKey, row);
        MibRow* built = static_cast<MibRow*>(row);
        // The cells go first, because they are reached through the row.
        built->DeleteCells(&store);
        store.End(built);
    }
    delete query;
    nms_snmp_free_pdu(columns);
}

// Only sets a flag; OnWalk acts on it at the next engine event, so a running walk does not stop
// inside this call.
void FirmTable::Cancel() {
    cancelled = 1;
}

MibRow* FirmTable::RowAt(int number) {
    CObject* row = nullptr;
    return GetRow(&row, number) == number ? static_cast<MibRow*>(row) : nullptr;
}

void FirmTable::OnWalkResponse(LONG engineStatus, SnmpTarget*, SnmpRequestContext* context,
                               SnmpPdu* response, DWORD_PTR user) {
    reinterpret_cast<FirmTable*>(user)->OnWalk(engineStatus, context, response);
}

void FirmTable::OnWalk(LONG engineStatus, SnmpRequestContext* context, SnmpPdu* response) {
    if (cancelled == 1) {
        // These notices come while a request is still outstanding, so it has to be withdrawn from
        // the engine before the walk is finished. With another status there is nothing to withdraw
        // and only the response is released.
        if ((engineStatus == NMS_SNMP_NOTICE_RESEND || engineStatus == NMS_SNMP_NOTICE_NEXT_BATCH ||
             engineStatus == NMS_SNMP_NOTICE_WAITING) &&
            context) {
            nms_snmp_cancel(context->endpoint, context->request);
            query->Finish();
        }
        nms_snmp_free_pdu(response);
        return;
    }
    // From here on, each path that ends the walk calls Finish and releases a response it was
    // given. Only the last line of the method keeps the response, by passing it to the query.
    switch (engineStatus) {
        case NMS_SNMP_OK:
            break;
        case NMS_SNMP_NOTICE_RESEND:
        case NMS_SNMP_NOTICE_NEXT_BATCH:
        case NMS_SNMP_NOTICE_WAITING:
            return;
        // No status is stored here, so the rows read so far stay readable unless Walk itself
        // returns an error to the constructor.
        case NMS_SNMP_ERR_NO_ANSWER:
            query->Finish();
            nms_snmp_free_pdu(response);
            return;
        default:
            status = SNMP_TX_ERR_UNEXPECTED;
            query->Finish();
            nms_snmp_free_pdu(response);
            return;
    }
    if (!response) {
        status = SNMP_TX_ERR_BAD_ANSWER;
        query->Finish();
        return;
    }
    if (response->errorStatus != SNMP_ERR_NOERROR) {
        status = SnmpTxCodeOfErrorStatus(response->errorStatus);
        query->Finish();
        nms_snmp_free_pdu(response);
        return;
    }
    SnmpScopeFlags flags(columns, response);
    if (flags.Result() != NMS_SNMP_OK) {
        // No column in scope any more: the normal end of the walk.
        query->Finish();
        nms_snmp_free_pdu(response);
        return;
    }
    // Tested after the scope check, so a table with exactly FIRM_TABLE_MAX_ROWS rows still ends
    // normally; only a further row in scope is an error.
    if (rowCount >= FIRM_TABLE_MAX_ROWS) {
        status = QUERY_ERR_WALK_LIMIT;
        query->Finish();
        nms_snmp_free_pdu(response);
        return;
    }
    bool advances = true;
    const int added = AddResponseRow(response, flags, &advances);
    if (added < 0) {
        // A value that could not be turned into text keeps its own code; every other failure to
        // build the row becomes a bad answer.
        status = added == SNMP_TX_ERR_VALUE_TEXT ? SNMP_TX_ERR_VALUE_TEXT : SNMP_TX_ERR_BAD_ANSWER;
        query->Finish();
        nms_snmp_free_pdu(response);
        return;
    }
    // An agent that returns the same or an earlier name again could keep the walk going in
    // circles. The offending row is already stored at this point, but the status set here keeps
    // the getters from serving it, and the destructor releases it.
    if (LastRowRepeats() == 1 || !advances) {
        status = SNMP_TX_ERR_REPEATED_ROW;
        query->Finish();
        nms_snmp_free_pdu(response);
        return;
    }
    query->StoreResponse(response);
}

// Builds one row from the in-scope bindings and appends it. builtRows holds the cell lists of the
// last two rows, the newer in slot 1. With rows 3 and 4 listed, row 5 overwrites the list of row 3
// in slot 0, and the swap then leaves row 4 in slot 0 and row 5 in slot 1.
int FirmTable::AddResponseRow(SnmpPdu* response, const SnmpScopeFlags& flags, bool* advances) {
    // The row is built cell by cell: no lists of cells and names to copy it from.
    MibRow* row = store.Make<MibRow>();
    bool moved = true;
    std::vector<const SnmpVariable*>& cells = builtRows[0].cells;  // reused for this row
    cells.clear();
    int result = SNMP_TX_OK;
    DWORD position = 0;
    // position also advances over bindings out of scope, since the flags and name memos are
    // indexed by place in the answer. Cells are added without gaps: if the second of three columns
    // is out of scope, the binding at position 2 becomes cell 2.
    for (const SnmpVarBind* binding = response->first; binding;
         binding = binding->next, ++position) {
        if (!flags.InScope(position)) {
            continue;
        }
        std::string_view name;
        std::string_view value;
        bool cut = false;
        OidTextMemo* memo = position < nameTexts.size() ? &nameTexts[position] : nullptr;
        result = SnmpBindingTextViews(binding, &name, &nameScratch, &value, &valueScratch, &cut,
                                      &rawMode, memo);
        if (result != SNMP_TX_OK) {
            break;
        }
        // The column's memo compared the name with the one it wrote last, none before the
        // column's first.
        if (memo != nullptr && memo->LastOrder() <= 0) {
            // A single column that fails to advance is enough to mark the whole row.
            moved = false;
        }
        // The texts go straight into the cell; the row keeps a copy of the cell's name.
        SnmpVariable* cell = store.Make<SnmpVariable>();
        cell->Fill(value, name, SNMP_KIND_OID);
        if (cut) {
            cell->MarkValueCut();
        }
        // A cell the row refused is not among the row's cells, so the clean-up below would miss
        // it; it is released here.
        if (row->AddCell(cell->OidText(), cell) < 0) {
            store.End(cell);
            result = SNMP_TX_ERR_BAD_ANSWER;
            break;
        }
        cells.push_back(cell);
    }
    if (result != SNMP_TX_OK) {
        // The row is not stored, so its cells are nobody's yet; the row before the last no
        // longer has its cells listed.
        builtRows[0].number = 0;
        // The list in builtRows[0] still points at these cells after they are gone; its number of
        // 0 keeps LastRowRepeats from reading it.
        row->DeleteCells(&store);
        store.End(row);
        return result;
    }
    AppendBuiltRow(row);
    std::swap(builtRows[0], builtRows[1]);
    // Taken after AppendBuiltRow, so that it is the new row's own number.
    builtRows[1].number = rowCount;
    if (advances != nullptr) {
        *advances = moved;
    }
    return SNMP_TX_OK;
}

// Returns 1 when the last two rows share a name at the same cell position. Names include the
// column, so cells that belong to different columns after a shift do not count as a repeat.
int FirmTable::LastRowRepeats() {
    if (rowCount - 1 < 1) {
        return 0;
    }
    const BuiltRow& before = builtRows[0];
    const BuiltRow& latest = builtRows[1];
    // The lists are used only if they describe exactly the last two rows; otherwise the same
    // comparison goes through the stored rows below.
    if (before.number == rowCount - 1 && latest.number == rowCount) {
        // Cell p of a row the walk built is the p-th cell it added.
        const std::size_t both = std::min(before.cells.size(), latest.cells.size());
        const std::size_t compared =
            std::min(both, static_cast<std::size_t>(columnCount > 0 ? columnCount : 0));
        for (std::size_t p = 0; p < compared; ++p) {
            if (before.cells[p]->OidText() == latest.cells[p]->OidText()) {
                return 1;
            }
        }
        return 0;
    }
    MibRow* previous = RowAt(rowCount - 1);
    MibRow* last = RowAt(rowCount);
    if (!previous || !last) {
        return 0;
    }
    for (int p = 1; p <= columnCount; ++p) {
        // Only two cells that both exist can repeat each other.
        const MibKeyText key(p);
        const CString* previousName = previous->PeekName(key);
        const CString* lastName = last->PeekName(key);
        if (!previousName || !lastName) {
            continue;
        }
        if (*previousName == *lastName) {
            return 1;
        }
    }
    return 0;
}

// Returns 0 for anything that is not a column: "2x" reads as 2, but the text of 2 is not "2x".
int FirmTable::ColumnNumber(const CString& key) {
    const int column = std::atoi(key);
    // Only the "%d" text of a column names it ("02" names nothing).
    return column >= 1 && std::strcmp(MibKeyText(column), key) == 0 ? column : 0;
}

SnmpVariable* FirmTable::ColumnCell(MibRow* row, const CString& key) {
    return ColumnCellOf(row, ColumnNumber(key), key);
}

SnmpVariable* FirmTable::ColumnCellOf(MibRow* row, int column, const CString& key) {
    if (!row || column < 1) {
        return nullptr;
    }
    // Column k is cell k unless an earlier column ended; then it moved up. A cell of the
    // column is named "<entry>.<key>.<instance>", matched piece by piece.
    const std::size_t entryLength = static_cast<std::size_t>(entryOid.GetLength());
    const std::size_t keyLength = static_cast<std::size_t>(key.GetLength());
    const std::size_t prefixLength = entryLength + keyLength + 2;
    // Ended columns can only move a cell to a lower position, so the search starts at the column's
    // own number, or at the last cell of a shorter row, and goes down.
    for (int position = std::min(column, row->GetCellCount()); position >= 1; --position) {
        CObject* cell = nullptr;
        if (row->GetCell(&cell, position) != position || !cell) {
            continue;
        }
        SnmpVariable* variable = static_cast<SnmpVariable*>(cell);
        const CString& name = variable->OidText();
        const char* text = name;
        if (static_cast<std::size_t>(name.GetLength()) > prefixLength &&
            std::memcmp(text, static_cast<const char*>(entryOid), entryLength) == 0 &&
            text[entryLength] == '.' &&
            std::memcmp(text + entryLength + 1, static_cast<const char*>(key), keyLength) == 0 &&
            text[entryLength + 1 + keyLength] == '.') {
            return variable;
        }
    }
    return nullptr;
}

bool FirmTable::Selects(MibRow* row, int column, const CString& rowpos, const CString& match) {
    // Instance selection looks at the name of cell 1 and expects column 1 there; a row whose first
    // cell belongs to another column is not selected.
    if (column == kInstanceColumn) {
        CString name;
        if (row->GetName(&name, 1) == -1) {
            return false;
        }
        return name.Find(entryOid + ".1." + match) != -1;
    }
    SnmpVariable* cell = ColumnCellOf(row, column, rowpos);
    // A value cut at a NUL byte is not the text before the NUL.
    return cell && cell->ValueWhole() && std::strcmp(cell->ValueText(), match) == 0;
}

void FirmTable::AppendValues(MibRow* row, CStringList* keys, CStringList* values) {
    if (!keys || !values) {
        return;
    }
    for (POSITION pos = keys->GetHeadPosition(); pos;) {
        SnmpVariable* cell = ColumnCell(row, keys->GetNext(pos));
        // A missing cell gives an empty text, so each row contributes exactly one value per key
        // and the flat list can be split again: with 2 keys, the values of row 3 are the fifth and
        // sixth added.
        values->AddTail(cell ? cell->GetValue() : CString());
    }
}

// Appends row after row without clearing the list first, and returns the number of rows, not of
// values.
int FirmTable::GetColumnValues(CStringList* keys, CStringList* values) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    for (int n = 1; n <= rowCount; ++n) {
        MibRow* row = RowAt(n);
        if (!row) {
            return SNMP_TX_ERR_ROW_MISSING;
        }
        AppendValues(row, keys, values);
    }
    return rowCount;
}

// A non-null rows list collects the selected rows; with null, their values go to values instead.
// The matches form the outer loop, so results are ordered by match and then by row, and a row that
// fits two entries of the list is taken and counted twice. The parameter hides the member map
// named rows, which RowAt still reaches.
int FirmTable::FindTakes(CString rowpos, CStringList* matches, CStringList* keys,
                         CStringList* values, CObList* rows) {
    const bool instanceMode = std::strcmp(rowpos, ROWPOS_INSTANCE) == 0;
    // Read once for all rows and matches.
    const int column = instanceMode ? kInstanceColumn : ColumnNumber(rowpos);
    int takes = 0;
    for (POSITION m = matches ? matches->GetHeadPosition() : nullptr; m;) {
        const CString& match = matches->GetNext(m);
        for (int n = 1; n <= rowCount; ++n) {
            MibRow* row = RowAt(n);
            if (!row) {
                // A column search empties the caller's list on this error, including anything that
                // was in it before; an instance search leaves it as it stands.
                if (rows && !instanceMode) {
                    rows->RemoveAll();
                }
                return SNMP_TX_ERR_ROW_MISSING;
            }
            if (!Selects(row, column, rowpos, match)) {
                continue;
            }
            ++takes;
            if (rows) {
                rows->AddTail(row);
            } else {
                AppendValues(row, keys, values);
            }
        }
    }
    return takes;
}

int FirmTable::FindColumnValues(CStringList* keys, CString rowpos, CString match,
                                CStringList* values) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    CStringList matches(10);
    matches.AddTail(match);
    return FindTakes(rowpos, &matches, keys, values, nullptr);
}

int FirmTable::FindColumnValuesAny(CStringList* keys, CString rowpos, CStringList* matches,
                                   CStringList* values) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    return FindTakes(rowpos, matches, keys, values, nullptr);
}

int FirmTable::GetAllValues(CStringList* values) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    CStringList all(10);
    for (int p = 1; p <= columnCount; ++p) {
        all.AddTail(MibKey(p));
    }
    return GetColumnValues(&all, values);
}

// The list receives pointers to rows the table still owns, so they are valid only as long as this
// object. With a null list the rows are still checked and counted.
int FirmTable::GetRows(CObList* rows) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    for (int n = 1; n <= rowCount; ++n) {
        MibRow* row = RowAt(n);
        if (!row) {
            if (rows) {
                rows->RemoveAll();
            }
            return SNMP_TX_ERR_ROW_MISSING;
        }
        if (rows) {
            rows->AddTail(row);
        }
    }
    return rowCount;
}

int FirmTable::FindRows(CObList* rows, CString rowpos, CString match) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    CStringList matches(10);
    matches.AddTail(match);
    // FindTakes reads a null list as a request for values, so a caller who wants only the count
    // gets a throwaway list.
    CObList scratch(10);
    return FindTakes(rowpos, &matches, nullptr, nullptr, rows ? rows : &scratch);
}

int FirmTable::FindRowsAny(CObList* rows, CString rowpos, CStringList* matches) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    CObList scratch(10);
    return FindTakes(rowpos, matches, nullptr, nullptr, rows ? rows : &scratch);
}

// part selects what is read from each cell, its name or its value. Unlike AppendValues, a missing
// cell is an error here and empties out, so the caller gets one entry per key or none. A null row
// fails the same way at the first key, and null keys give 0.
int FirmTable::GetRowCells(MibRow* row, CStringList* keys, CStringList* out,
                           CString (SnmpVariable::*part)()) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    int count = 0;
    for (POSITION pos = keys ? keys->GetHeadPosition() : nullptr; pos;) {
        SnmpVariable* cell = ColumnCell(row, keys->GetNext(pos));
        if (!cell) {
            if (out) {
                out->RemoveAll();
            }
            return SNMP_TX_ERR_ROW_MISSING;
        }
        if (out) {
            out->AddTail((cell->*part)());
        }
        ++count;
    }
    return count;
}

int FirmTable::GetRowNames(MibRow* row, CStringList* keys, CStringList* names) {
    return GetRowCells(row, keys, names, &SnmpVariable::GetOid);
}

int FirmTable::GetRowValues(MibRow* row, CStringList* keys, CStringList* values) {
    return GetRowCells(row, keys, values, &SnmpVariable::GetValue);
}

// Asks for each column from 1 to columnCount, so a row that lacks one of them gives an error
// rather than a shorter list.
int FirmTable::GetRowAllValues(MibRow* row, CStringList* values) {
    if (status != SNMP_TX_OK) {
        return status;
    }
    CStringList all(10);
    for (int p = 1; p <= columnCount; ++p) {
        all.AddTail(MibKey(p));
    }
    return GetRowValues(row, &all, values);
}

// Works on the host passed in and leaves the stored rows alone: a value read before the write
// stays in the table as it was.
int FirmTable::SetInt(HostMgt* host, CString oid, int value, int kind) {
    SnmpTransaction transaction(host);
    transaction.AddInt(oid, value, kind);
    return transaction.Commit(0);
}

int FirmTable::SetLong(HostMgt* host, CString oid, std::int32_t value, int kind) {
    SnmpTransaction transaction(host);
    transaction.AddLong(oid, value, kind);
    return transaction.Commit(0);
}

// As in the two number forms, kind is passed on as given, so the caller has to choose one that
// suits the object being written.
int FirmTable::SetString(HostMgt* host, CString oid, CString value, int kind) {
    SnmpTransaction transaction(host);
    transaction.AddString(oid, value, kind);
    return transaction.Commit(0);
}
