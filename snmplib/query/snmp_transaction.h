// SnmpTransaction: single exchanges with one agent — one GET, one GETNEXT step, or one
// SET of the entries added beforehand, optionally read back — with the answers turned into
// SnmpVariable objects holding text, and the agent's error status and the engine's
// notices mapped to the codes of transaction_codes.h.
//
// Every operation returns the code of its own exchange: a failure stored by a handler
// (-103 to -110, and -119 for an error status outside 1 to 5) or by the query (-111 to
// -115) reaches the caller, and only 0 means the agent answered what was asked. The value
// list (Get) or map (GetNext) receives the values of that operation's answer only.
//
// REQUIRES: the HostMgt outlives the transaction. Runs on the caller's thread; the
// handlers run inside the operation, and the engine dispatches window messages meanwhile,
// so the transaction must not be destroyed from a message handler while an operation
// runs. Not for concurrent use.
#pragma once

#include <cstdint>

#include "platform/afx/afx.h"
#include "snmplib/host/host_mgt.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/query/snmp_variable.h"

// Nothing derives from it, and whoever creates a transaction destroys it as the class it
// is: the destructor is not virtual, and `final` keeps it that way.
class SnmpTransaction final {
  public:
    explicit SnmpTransaction(HostMgt* host);
    ~SnmpTransaction();
    SnmpTransaction(const SnmpTransaction&) = delete;
    SnmpTransaction& operator=(const SnmpTransaction&) = delete;

    // GET of all oids in one request; on 0 their values, as text and in request order, are
    // appended to values. A name the agent does not know gives SNMP_TX_ERR_NO_SUCH_NAME.
    virtual int Get(CStringList* oids, CStringList* values);
    // One GETNEXT of all oids in one request; on 0, for every answered variable that lies
    // under the OID asked for at its position, values[that OID] := its value (a later
    // position asking the same OID replaces an earlier one).
    virtual int GetNext(CStringList* oids, CMapStringToString* values);
    // SET of all entries in one request. With verify non-zero and a SET that succeeded, the
    // OIDs are read back with Get: SNMP_TX_ERR_VERIFY_COUNT when the read-back holds a
    // different number of values (the entries are then kept), otherwise the read-back's
    // code. The entries are cleared in every other case.
    virtual int Commit(int verify);

    // Append one pending SET variable; kind is an SnmpValueKind saying how the text converts.
    void AddInt(CString oid, int value, int kind);
    void AddLong(CString oid, std::int32_t value, int kind);
    void AddString(CString oid, CString value, int kind);

    void ClearResults();
    void ClearEntries();

    // The code of the last exchange.
    int Status() const { return status; }
    INT_PTR EntryCount() const { return entries.GetCount(); }
    // Every variable answered so far (the transaction keeps them until it is destroyed).
    const CPtrList& Results() const { return results; }

    // Engine callbacks; the user value is the transaction. They own a response handed in.
    static void OnGetResponse(LONG engineStatus, SnmpTarget* target, SnmpRequestContext* context,
                              SnmpPdu* response, DWORD_PTR user);
    static void OnNextResponse(LONG engineStatus, SnmpTarget* target, SnmpRequestContext* context,
                               SnmpPdu* response, DWORD_PTR user);
    static void OnSetResponse(LONG engineStatus, SnmpTarget* target, SnmpRequestContext* context,
                              SnmpPdu* response, DWORD_PTR user);

    // Every variable of the response as an SnmpVariable (label empty). Returns 0,
    // SNMP_TX_ERR_NAME_TEXT, SNMP_TX_ERR_VALUE_TEXT, or SNMP_TX_ERR_NO_SUCH_NAME for a
    // variable the agent reported unknown; variables added before a failure stay.
    int AddGetResults(SnmpPdu* response);
    // As AddGetResults for the positions in scope only (flags[i] == 1, i < flagCount),
    // labelled with the OID asked for at that position. Positions out of scope are skipped.
    int AddNextResults(SnmpPdu* response, const LONG* flags, DWORD flagCount);

  private:
    // The GET and GETNEXT handlers: they differ only in how an answer becomes results.
    void OnReadResponse(LONG engineStatus, SnmpPdu* response, bool next);
    void TakeAnswer(SnmpPdu* response, bool next);
    void Finish();

    CStringList readBack;
    SnmpCallback getHandler;
    SnmpCallback setHandler;
    SnmpCallback nextHandler;
    CPtrList entries;
    CStringList* nextOids = nullptr;
    SnmpPdu* nextBase = nullptr;  // the names of the GETNEXT in progress, to match answers
    int status = 0;
    SnmpQuery* query;
    CPtrList results;
};
