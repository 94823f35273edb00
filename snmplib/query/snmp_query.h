// SnmpQuery: one engine request against the agent of a HostMgt — a GET of one name or of
// a list, a GETNEXT walk, or a SET of a list — with the engine's status mapped to the
// codes of query_status.h. Answers reach the caller only through the SnmpCallback it
// passes; the callback runs inside the call, on the caller's thread.
#pragma once

#include <cstdint>

#include "platform/afx/afx.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/host/host_mgt.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/snmp_set_entry.h"
#include "snmplib/query/walk_limits.h"

// REQUIRES: the HostMgt outlives the query and has been configured by SetHost. Not for
// concurrent use; one operation at a time.
class SnmpQuery : public CObject {
  public:
    explicit SnmpQuery(HostMgt* host);
    // Releases a response a walk callback stored and never handed back.
    ~SnmpQuery() override;

    SnmpQuery(const SnmpQuery&) = delete;
    SnmpQuery& operator=(const SnmpQuery&) = delete;

    // GET of the names of `oids` (read target), in list order; an empty list sends a GET
    // without variables. QUERY_OK when the callback got the final answer;
    // QUERY_ERR_MAKE_PDU, QUERY_ERR_ADD_NAME (an invalid name; nothing is sent),
    // QUERY_ERR_NO_ANSWER (the engine ran out of retries), QUERY_ERR_FAILED.
    virtual int GetList(CStringList* oids, const SnmpCallback* callback);
    // GET of one name; results as GetList.
    virtual int Get(CString oid, const SnmpCallback* callback);
    // GETNEXT walk from the names of `oids` (read target). On status 0 the callback either
    // hands the response to StoreResponse (which also clears the end flag) to go on from
    // its names, or calls Finish (and releases the response itself) to stop. A callback
    // that does neither makes the next step fail with QUERY_ERR_MAKE_PDU. The walk also
    // ends with QUERY_OK when the engine reports the end of the agent's view (status 2),
    // QUERY_ERR_CANCELLED when a follow-up step is cancelled, QUERY_ERR_NO_ANSWER,
    // QUERY_ERR_FAILED, and QUERY_ERR_WALK_LIMIT when the callback would go on past the
    // walk's bound (SetWalkBound).
    virtual int Walk(CStringList* oids, const SnmpCallback* callback);
    // SET of the entries of `entries` (SnmpSetEntry pointers; write target), in list order.
    // A value that does not convert for its kind ends with QUERY_ERR_FAILED and nothing is
    // sent; an invalid name (or one of 256 characters or more) with QUERY_ERR_ADD_NAME.
    virtual int SetList(CPtrList* entries, const SnmpCallback* callback);

    // Bounds every later Walk: at most maxSteps exchanges (the first request included),
    // and no follow-up step once maxMilliseconds have passed since the walk began
    // (QUERY_WALK_NO_TIME_BUDGET: no time bound; the step under way still ends by the
    // engine's own time-out). A walk that reaches its bound ends with QUERY_ERR_WALK_LIMIT.
    // Until set: QUERY_WALK_MAX_STEPS and no time budget (walk_limits.h).
    void SetWalkBound(std::uint32_t maxSteps, std::uint32_t maxMilliseconds);

    // The walk contract, for the caller's callback.
    void StoreResponse(SnmpPdu* response);  // takes it over; continues the walk
    void Finish() { finished = 1; }
    int Finished() const { return finished; }

  private:
    // The engine's status of a GET or SET as a query result.
    static int MapRequestStatus(LONG status);
    static void Release(SnmpPdu** pdu);
    // Makes *slot a request of `type` naming `oids` in order: QUERY_OK, or the code of
    // the step that failed with *slot released.
    static int BuildRequest(WORD type, CStringList* oids, SnmpPdu** slot);

    HostMgt* host;
    SnmpPdu* walkRequest = nullptr;
    SnmpPdu* lastResponse = nullptr;
    SnmpPdu* nextRequest = nullptr;
    int finished = 0;
    SnmpPdu* request = nullptr;
    std::uint32_t walkMaxSteps = QUERY_WALK_MAX_STEPS;
    std::uint32_t walkMaxMilliseconds = QUERY_WALK_NO_TIME_BUDGET;
};
