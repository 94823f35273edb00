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
    // otherwise 0 with the answer's text copied into `text`. The text is empty when the
    // answer holds no value of the name asked for: a name the agent does not know, an
    // answer with an error status (whatever it carries), an answer under another name, or
    // one without variables. A value with a NUL byte inside gives the text before the NUL,
    // and ValueWhole() is then false.
    virtual int GetResult(CString& text);

    // The error the agent gave with its answer (SNMP_ERR_NOSUCHNAME for a name it does
    // not know), SNMP_ERR_NOERROR when it gave none or did not answer. For people only:
    // the answer is decided from GetResult.
    LONG AgentError() const { return agentError; }
    // The name the agent answered under when it was not the one asked for, as dotted
    // text; empty otherwise. For people only.
    const CString& OtherName() const { return otherName; }

  private:
    static void Answer(LONG status, SnmpTarget* target, SnmpRequestContext* context,
                       SnmpPdu* response, DWORD_PTR user);
    // The value of an answer the engine delivered (status 0).
    void TakeAnswer(const SnmpRequestContext* context, const SnmpPdu& response);

    SnmpQuery* query = nullptr;
    int result = 0;
    LONG agentError = 0;
    CString otherName;
};
