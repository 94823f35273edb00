// SnmpSingleGet: one GET, run when the object is constructed, whose answer is kept as
// text in the variable's value.
#pragma once

#include "platform/afx/afx.h"
#include "snmplib/host/host_mgt.h"
#include "snmplib/query/snmp_query.h"
#include "snmplib/query/snmp_variable.h"

// REQUIRES: `host` outlives the object (its query points into it). The constructor blocks
// until the exchange has ended (the engine dispatches the thread's messages meanwhile).
class SnmpSingleGet : public SnmpVariable {
  public:
    SnmpSingleGet(CString oidText, HostMgt* host);
    ~SnmpSingleGet() override;

    SnmpSingleGet(const SnmpSingleGet&) = delete;
    SnmpSingleGet& operator=(const SnmpSingleGet&) = delete;

    // The GET's status (SnmpQuery::Get's result) when it is non-zero, leaving `text` alone;
    // otherwise 0 with the answer's text copied into `text` (empty when the agent gave no
    // value that has a text form, such as a name it does not know).
    virtual int GetResult(CString& text);

    // The error the agent gave with its answer (SNMP_ERR_NOSUCHNAME for a name it does
    // not know), SNMP_ERR_NOERROR when it gave none or did not answer. For people only:
    // the answer is decided from GetResult.
    LONG AgentError() const { return agentError; }

  private:
    static void Answer(LONG status, SnmpTarget* target, SnmpRequestContext* context,
                       SnmpPdu* response, DWORD_PTR user);

    SnmpQuery* query = nullptr;
    int result = 0;
    LONG agentError = 0;
};
