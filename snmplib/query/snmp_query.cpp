/*
 * Sends a GET, a SET or a GETNEXT walk to a host's agent and reduces the engine's status to a
 * query code. Each operation builds its request in a member slot, sends it with the caller's
 * callback and releases the slot on the way out. In a walk the callback passes an answer to
 * StoreResponse, and the loop turns that same PDU into the next request, moving it from
 * lastResponse to nextRequest without a copy. The finished flag, set by the callback or at the end
 * of the agent's view, stops the loop.
 */
#include "snmplib/query/snmp_query.h"

#include <cstring>

#include "platform/win32/tick.h"
#include "snmplib/engine/snmp_engine.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/text/value_text.h"

namespace {

// The copy buffer a SET name passes through: longer names are refused, not cut.
constexpr std::size_t kSetNameBuffer = 256;

// Makes the answer of a walk step the walk's next request in place: the same names, each
// with a NULL value, as GETNEXT under a fresh request id, which is what nms_snmp_make_next
// builds from it, without a copy of every name. False (the answer left as it is) when
// there is no variable or a name could not be sent.
bool TurnIntoNextRequest(SnmpPdu* answer) {
    if (answer->first == nullptr) {
        return false;
    }
    // All names are checked before the first value is cleared, so a refusal cannot leave a
    // half-changed answer.
    for (const SnmpVarBind* bind = answer->first; bind != nullptr; bind = bind->next) {
        const SnmpOid* name = bind->name;
        if (name == nullptr || name->components == nullptr || name->count == 0 ||
            name->count >= SNMP_MAX_BUILD_LENGTH) {
            return false;
        }
    }
    for (SnmpVarBind* bind = answer->first; bind != nullptr; bind = bind->next) {
        snmp_value_clear(&bind->value);
        bind->value.type = SNMP_TYPE_NULL;
    }
    snmp_pdu_release_encoding(answer);
    answer->type = SNMP_PDU_GETNEXT;
    answer->requestId = nms_snmp_next_request_id();
    answer->errorStatus = SNMP_ERR_NOERROR;
    answer->errorIndex = 0;
    return true;
}

}  // namespace

SnmpQuery::SnmpQuery(HostMgt* owner) : host(owner) {}

SnmpQuery::~SnmpQuery() {
    Release(&lastResponse);
    Release(&walkRequest);
    Release(&nextRequest);
    Release(&request);
}

// A slot is either null or owns its PDU; setting it to null here makes a second release do
// nothing.
void SnmpQuery::Release(SnmpPdu** pdu) {
    if (*pdu != nullptr) {
        nms_snmp_free_pdu(*pdu);
        *pdu = nullptr;
    }
}

void SnmpQuery::SetWalkBound(std::uint32_t maxSteps, std::uint32_t maxMilliseconds) {
    walkMaxSteps = maxSteps;
    walkMaxMilliseconds = maxMilliseconds;
}

void SnmpQuery::StoreResponse(SnmpPdu* response) {
    // Storing the PDU already held must not free it. Clearing the flag below keeps the loop in
    // Walk going, also when an earlier walk left it at 1.
    if (lastResponse != nullptr && lastResponse != response) {
        nms_snmp_free_pdu(lastResponse);
    }
    lastResponse = response;
    finished = 0;
}

// A cancelled request counts as failed here; Walk tells it apart only for its follow-up steps.
int SnmpQuery::MapRequestStatus(LONG status) {
    if (status == NMS_SNMP_OK) {
        return QUERY_OK;
    }
    return status == NMS_SNMP_ERR_NO_ANSWER ? QUERY_ERR_NO_ANSWER : QUERY_ERR_FAILED;
}

int SnmpQuery::BuildRequest(WORD type, CStringList* oids, SnmpPdu** slot) {
    if (nms_snmp_make_request(type, nullptr, slot) != NMS_SNMP_OK) {
        Release(slot);
        return QUERY_ERR_MAKE_PDU;
    }
    for (POSITION pos = oids->GetHeadPosition(); pos != nullptr;) {
        if (nms_snmp_add_var(*slot, oids->GetNext(pos), nullptr) != NMS_SNMP_OK) {
            Release(slot);
            return QUERY_ERR_ADD_NAME;
        }
    }
    return QUERY_OK;
}

int SnmpQuery::Get(CString oid, const SnmpCallback* callback) {
    CStringList one;
    one.AddTail(oid);
    // The qualified call skips virtual dispatch, so an override of GetList does not change Get.
    return SnmpQuery::GetList(&one, callback);
}

int SnmpQuery::GetList(CStringList* oids, const SnmpCallback* callback) {
    if (host == nullptr || oids == nullptr) {
        return QUERY_ERR_FAILED;
    }
    if (const int built = BuildRequest(SNMP_PDU_GET, oids, &request); built != QUERY_OK) {
        return built;
    }
    const int result =
        MapRequestStatus(nms_snmp_request(host->Endpoint(), host->ReadTarget(), request, callback));
    Release(&request);
    return result;
}

// Asked for names A and B, the first request may bring A.1 and B.1; once stored, that answer
// becomes the request for what follows A.1 and B.1, and so on until the callback finishes, a step
// fails or the bound is reached.
int SnmpQuery::Walk(CStringList* oids, const SnmpCallback* callback) {
    if (host == nullptr || oids == nullptr) {
        return QUERY_ERR_FAILED;
    }
    SnmpEndpoint* endpoint = host->Endpoint();
    SnmpTarget* target = host->ReadTarget();
    Release(&walkRequest);
    if (const int built = BuildRequest(SNMP_PDU_GETNEXT, oids, &walkRequest); built != QUERY_OK) {
        return built;
    }
    // The agent decides how long the walk goes on: the bound decides when it must stop.
    const DWORD started = GetTickCount();
    std::uint32_t steps = 1;
    const LONG first = nms_snmp_request(endpoint, target, walkRequest, callback);
    // The first request is not used again: the walk goes on from the stored responses.
    Release(&walkRequest);
    if (first != NMS_SNMP_OK) {
        return MapRequestStatus(first);
    }
    while (finished == 0) {
        // With a limit of 3, the first request and two follow-ups are sent, and the check then
        // finds 3 >= 3. A limit of 0 acts like 1, because the first request goes out before this
        // check.
        const bool outOfSteps = steps >= walkMaxSteps;
        // Unsigned difference: right across the tick count's wrap.
        const bool outOfTime = walkMaxMilliseconds != QUERY_WALK_NO_TIME_BUDGET &&
                               GetTickCount() - started >= walkMaxMilliseconds;
        if (outOfSteps || outOfTime) {
            Release(&lastResponse);
            return QUERY_ERR_WALK_LIMIT;
        }
        ++steps;
        if (lastResponse == nullptr || !TurnIntoNextRequest(lastResponse)) {
            Release(&lastResponse);
            return QUERY_ERR_MAKE_PDU;
        }
        Release(&nextRequest);
        nextRequest = lastResponse;
        // The slot must be empty before the request runs: the callback inside it may call
        // StoreResponse, which frees what lastResponse still holds, and that would be the PDU
        // being sent.
        lastResponse = nullptr;
        const LONG status = nms_snmp_request(endpoint, target, nextRequest, callback);
        Release(&nextRequest);
        switch (status) {
            case NMS_SNMP_OK:
                continue;
            case NMS_SNMP_ERR_CANCELLED:
                return QUERY_ERR_CANCELLED;
            case NMS_SNMP_ERR_NO_ANSWER:
                return QUERY_ERR_NO_ANSWER;
            case NMS_SNMP_BATCH_NOSUCHNAME:
                finished = 1;
                return QUERY_OK;
            default:
                return QUERY_ERR_FAILED;
        }
    }
    return QUERY_OK;
}

int SnmpQuery::SetList(CPtrList* entries, const SnmpCallback* callback) {
    if (host == nullptr || entries == nullptr) {
        return QUERY_ERR_FAILED;
    }
    SnmpEndpoint* endpoint = host->Endpoint();
    SnmpTarget* target = host->WriteTarget();
    if (nms_snmp_make_request(SNMP_PDU_SET, nullptr, &request) != NMS_SNMP_OK) {
        Release(&request);
        return QUERY_ERR_MAKE_PDU;
    }
    bool converted = true;
    for (POSITION pos = entries->GetHeadPosition(); pos != nullptr;) {
        const auto* entry = static_cast<const SnmpSetEntry*>(entries->GetNext(pos));
        if (entry == nullptr) {
            converted = false;
            break;
        }
        // A name of 255 characters just fits with its NUL, which is why the copy below takes one
        // byte more than the length.
        if (static_cast<std::size_t>(entry->oid.GetLength()) >= kSetNameBuffer) {
            Release(&request);
            return QUERY_ERR_ADD_NAME;
        }
        char name[kSetNameBuffer];
        std::memcpy(name, static_cast<const char*>(entry->oid),
                    static_cast<std::size_t>(entry->oid.GetLength()) + 1);
        SnmpValue value{};
        const LONG kind = entry->kind;
        if (nms_snmp_value_from_text(entry->value, &kind, &value) != NMS_SNMP_OK) {
            converted = false;
            break;
        }
        const LONG added = nms_snmp_add_var(request, name, &value);
        // Cleared before the result is checked, so that the failing return does not leak the
        // value.
        snmp_value_clear(&value);
        if (added != NMS_SNMP_OK) {
            Release(&request);
            return QUERY_ERR_ADD_NAME;
        }
    }
    // A null entry or a value that did not convert keeps this result and skips the send.
    int result = QUERY_ERR_FAILED;
    if (converted) {
        result = MapRequestStatus(nms_snmp_request(endpoint, target, request, callback));
    }
    Release(&request);
    return result;
}
