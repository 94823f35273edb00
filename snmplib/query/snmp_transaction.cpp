/*
 * Runs reads and writes against one host through a query and keeps the answers in a list until
 * they are cleared. A read resets the status, lets the query call back into this object with the
 * answer, and then copies only the variables added by that call to the caller. Writes are queued
 * as text entries and sent together by Commit, which can read the same names back. Handlers and
 * callers share the status: the handler records the agent's verdict, and a failure of the query
 * itself replaces it.
 */
#include "snmplib/query/snmp_transaction.h"

#include <new>

#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/response_text.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/snmp_engine_status.h"

// The handlers carry this object's address, so it has to stay where it was built while a query
// runs. The query is allocated without throwing: it may be null, and each operation that sends
// checks for that first.
SnmpTransaction::SnmpTransaction(HostMgt* host)
    : readBack(10),
      getHandler{&SnmpTransaction::OnGetResponse, reinterpret_cast<DWORD_PTR>(this)},
      setHandler{&SnmpTransaction::OnSetResponse, reinterpret_cast<DWORD_PTR>(this)},
      nextHandler{&SnmpTransaction::OnNextResponse, reinterpret_cast<DWORD_PTR>(this)},
      entries(10),
      query(new (std::nothrow) SnmpQuery(host)),
      results(10) {}

SnmpTransaction::~SnmpTransaction() {
    ClearResults();
    ClearEntries();
    delete query;
    nms_snmp_free_pdu(nextBase);
}

void SnmpTransaction::Finish() {
    if (query) {
        query->Finish();
    }
}

int SnmpTransaction::Get(CStringList* oids, CStringList* values) {
    if (!query) {
        return QUERY_ERR_MAKE_PDU;
    }
    // Earlier results stay in the list. With 3 there already and 2 added by this call,
    // FindIndex(3) starts at the fourth and two values are copied; with none added it gives null
    // and the loop is skipped.
    const INT_PTR before = results.GetCount();
    status = SNMP_TX_OK;
    // The handler stores the agent's verdict while the query runs; the query's own
    // failure, when there is one, is the more basic fact.
    const int sent = query->GetList(oids, &getHandler);
    if (sent != QUERY_OK) {
        status = sent;
    }
    if (status == SNMP_TX_OK && values) {
        POSITION pos = results.FindIndex(before);
        while (pos) {
            values->AddTail(static_cast<SnmpVariable*>(results.GetNext(pos))->GetValue());
        }
    }
    return status;
}

// Only one exchange takes place, although it runs as a walk: the handler calls Finish after the
// first answer.
int SnmpTransaction::GetNext(CStringList* oids, CMapStringToString* values) {
    if (!query) {
        return QUERY_ERR_MAKE_PDU;
    }
    const INT_PTR before = results.GetCount();
    status = SNMP_TX_OK;
    nextOids = oids;
    nms_snmp_free_pdu(nextBase);
    nextBase = SnmpMakeScopeBase(oids);
    const int sent = query->Walk(oids, &nextHandler);
    if (sent != QUERY_OK) {
        status = sent;
    }
    if (status == SNMP_TX_OK && values) {
        POSITION pos = results.FindIndex(before);
        while (pos) {
            SnmpVariable* variable = static_cast<SnmpVariable*>(results.GetNext(pos));
            (*values)[variable->GetLabel()] = variable->GetValue();
        }
    }
    nextOids = nullptr;
    nms_snmp_free_pdu(nextBase);
    nextBase = nullptr;
    return status;
}

int SnmpTransaction::Commit(int verify) {
    if (!query) {
        return QUERY_ERR_MAKE_PDU;
    }
    status = SNMP_TX_OK;
    // A SET that could not be sent or got no answer did not happen: its code is the result.
    const int sent = query->SetList(&entries, &setHandler);
    if (sent != QUERY_OK) {
        status = sent;
    }
    if (status == SNMP_TX_OK && verify) {
        // Only this commit's names: an earlier commit's read-back is not read again.
        readBack.RemoveAll();
        for (POSITION pos = entries.GetHeadPosition(); pos;) {
            readBack.AddTail(static_cast<SnmpSetEntry*>(entries.GetNext(pos))->oid);
        }
        CStringList readValues(10);
        // Get replaces the status, so a failed read-back becomes the result of the commit. Only
        // the number of values is compared, not their content, and the variables read stay in
        // results.
        if (Get(&readBack, &readValues) == SNMP_TX_OK &&
            readValues.GetCount() != entries.GetCount()) {
            status = SNMP_TX_ERR_VERIFY_COUNT;
            return status;
        }
    }
    // A refused SET drops its entries too, so a retry has to add them again.
    ClearEntries();
    return status;
}

void SnmpTransaction::AddInt(CString oid, int value, int kind) {
    CString text;
    text.Format("%d", value);
    AddString(oid, text, kind);
}

void SnmpTransaction::AddLong(CString oid, std::int32_t value, int kind) {
    CString text;
    text.Format("%ld", static_cast<long>(value));
    AddString(oid, text, kind);
}

// Nothing is validated here; a bad name or value shows up when Commit sends the list.
void SnmpTransaction::AddString(CString oid, CString value, int kind) {
    SnmpSetEntry* entry = new SnmpSetEntry();
    entry->kind = kind;
    entry->value = value;
    entry->oid = oid;
    entries.AddTail(entry);
}

void SnmpTransaction::ClearResults() {
    while (!results.IsEmpty()) {
        // The cast is needed because the list holds void pointers, and deleting one of those would
        // run no destructor.
        delete static_cast<SnmpVariable*>(results.RemoveHead());
    }
}

void SnmpTransaction::ClearEntries() {
    while (!entries.IsEmpty()) {
        delete static_cast<SnmpSetEntry*>(entries.RemoveHead());
    }
}

void SnmpTransaction::TakeAnswer(SnmpPdu* response, bool next) {
    if (response->errorStatus != SNMP_ERR_NOERROR) {
        status = SnmpTxCodeOfErrorStatus(response->errorStatus);
        return;
    }
    int added;
    if (next) {
        // The flags object must outlive the call that reads its array. Its Result is not
        // consulted: an answer with nothing in scope adds no variable and leaves the status as it
        // was.
        SnmpScopeFlags flags(nextBase, response);
        added = AddNextResults(response, flags.Flags(), flags.Count());
    } else {
        added = AddGetResults(response);
    }
    if (added == SNMP_TX_ERR_VALUE_TEXT || added == SNMP_TX_ERR_NO_SUCH_NAME) {
        status = added;
    } else if (added < 0) {
        status = SNMP_TX_ERR_BAD_ANSWER;
    }
}

// The response is freed here on every path, so it must not be handed to StoreResponse as well.
void SnmpTransaction::OnReadResponse(LONG engineStatus, SnmpPdu* response, bool next) {
    switch (engineStatus) {
        case NMS_SNMP_OK:
            if (response) {
                TakeAnswer(response, next);
            }
            Finish();
            break;
        case NMS_SNMP_ERR_NO_ANSWER:
        case NMS_SNMP_NOTICE_RESEND:
        case NMS_SNMP_NOTICE_NEXT_BATCH:
            Finish();
            break;
        case NMS_SNMP_NOTICE_WAITING:
            break;
        default:
            status = SNMP_TX_ERR_UNEXPECTED;
            Finish();
            break;
    }
    nms_snmp_free_pdu(response);
}

void SnmpTransaction::OnGetResponse(LONG engineStatus, SnmpTarget*, SnmpRequestContext*,
                                    SnmpPdu* response, DWORD_PTR user) {
    reinterpret_cast<SnmpTransaction*>(user)->OnReadResponse(engineStatus, response, false);
}

void SnmpTransaction::OnNextResponse(LONG engineStatus, SnmpTarget*, SnmpRequestContext*,
                                     SnmpPdu* response, DWORD_PTR user) {
    reinterpret_cast<SnmpTransaction*>(user)->OnReadResponse(engineStatus, response, true);
}

void SnmpTransaction::OnSetResponse(LONG engineStatus, SnmpTarget*, SnmpRequestContext*,
                                    SnmpPdu* response, DWORD_PTR user) {
    SnmpTransaction* self = reinterpret_cast<SnmpTransaction*>(user);
    if (engineStatus != NMS_SNMP_OK) {
        // Notices and failures: the query's own result tells what became of the SET.
        nms_snmp_free_pdu(response);
        return;
    }
    if (response) {
        // Every error status is a SET that did not happen, also one outside 1 to 5.
        self->status = SnmpTxCodeOfErrorStatus(response->errorStatus);
    }
    self->Finish();
    nms_snmp_free_pdu(response);
}

int SnmpTransaction::AddGetResults(SnmpPdu* response) {
    for (const SnmpVarBind* binding = response ? response->first : nullptr; binding;
         binding = binding->next) {
        // Checked before formatting, which also fails on this marker but with the less exact
        // value-text code. Variables added before it stay in results.
        if (binding->value.type == SNMP_TYPE_NO_SUCH_NAME) {
            return SNMP_TX_ERR_NO_SUCH_NAME;
        }
        CString name;
        CString value;
        bool cut = false;
        const int text = SnmpBindingText(binding, &name, &value, &cut);
        if (text != SNMP_TX_OK) {
            return text;
        }
        SnmpVariable* variable = new SnmpVariable();
        variable->SetAll(value, name, SNMP_KIND_OID, "");
        if (cut) {
            variable->MarkValueCut();
        }
        results.AddTail(variable);
    }
    return SNMP_TX_OK;
}

int SnmpTransaction::AddNextResults(SnmpPdu* response, const LONG* flags, DWORD flagCount) {
    DWORD position = 0;
    for (const SnmpVarBind* binding = response ? response->first : nullptr; binding;
         binding = binding->next, ++position) {
        // The position also advances for a skipped variable: with flags 1, 0, 1 the third one
        // keeps position 2 and so gets the third requested name as its label.
        if (!flags || position >= flagCount || flags[position] != 1) {
            continue;
        }
        CString name;
        CString value;
        bool cut = false;
        const int text = SnmpBindingText(binding, &name, &value, &cut);
        if (text != SNMP_TX_OK) {
            return text;
        }
        CString label;
        if (nextOids) {
            // Past the end of the list FindIndex gives null and the label stays empty.
            POSITION at = nextOids->FindIndex(static_cast<INT_PTR>(position));
            if (at) {
                label = nextOids->GetAt(at);
            }
        }
        SnmpVariable* variable = new SnmpVariable();
        variable->SetAll(value, name, SNMP_KIND_OID, label);
        if (cut) {
            variable->MarkValueCut();
        }
        results.AddTail(variable);
    }
    return SNMP_TX_OK;
}
