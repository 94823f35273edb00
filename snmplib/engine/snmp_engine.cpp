#include "snmplib/engine/snmp_engine.h"

#include <cstddef>
#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine_exchange.h"
#include "snmplib/engine/snmp_send_queue.h"

namespace {

bool IsBatchableType(SHORT type) {
    switch (type) {
        case SNMP_TYPE_INTEGER:
        case SNMP_TYPE_TIMETICKS:
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_NULL:
        case SNMP_TYPE_OBJECT_ID:
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
        case SNMP_TYPE_OPAQUE:
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            return true;
        default:
            return false;
    }
}

// The request split into PDUs of at most `size` variables, each with a fresh request id.
// A request that fits one batch lends that batch its own bindings for the exchange (the
// batch never changes them), instead of a copy of each, and the batch is a record of
// this object's own.
class Batches {
  public:
    Batches() = default;
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;
    ~Batches() {
        for (SnmpPdu* pdu : pdus_)
            snmp_pdu_free(pdu);
    }

    LONG Split(const SnmpPdu* request, DWORD size) {
        DWORD count = 0;
        for (const SnmpVarBind* bind = request->first; bind != nullptr; bind = bind->next) {
            if (!IsBatchableType(bind->value.type))
                return NMS_SNMP_ERR_VALUE_TYPE;
            ++count;
        }
        if (count <= size) {
            // One batch, or a request without variables that still goes out as one empty
            // datagram.
            if (request->type < SNMP_PDU_GET || request->type > SNMP_PDU_SET)
                return NMS_SNMP_ERR_PDU_TYPE;
            single_.type = request->type;
            single_.requestId = nms_snmp_next_request_id();
            single_.first = request->first;
            single_.last = request->last;
            singleBatch_ = &single_;
            return NMS_SNMP_OK;
        }
        SnmpPdu* current = nullptr;
        DWORD inCurrent = 0;
        for (const SnmpVarBind* bind = request->first; bind != nullptr; bind = bind->next) {
            if (current == nullptr || inCurrent == size) {
                LONG status = nms_snmp_make_request(request->type, nullptr, &current);
                if (status != NMS_SNMP_OK)
                    return status;
                pdus_.push_back(current);
                inCurrent = 0;
            }
            SnmpVarBind* copy = snmp_varbind_copy(bind);
            if (copy == nullptr)
                return NMS_SNMP_ERR_NO_MEMORY;
            snmp_pdu_append(current, copy);
            ++inCurrent;
        }
        return NMS_SNMP_OK;
    }

    // The batches in order. A plain range: std::span's range constructor leaves unique
    // symbols in unoptimised builds, and those keep a module from ever being unloaded.
    struct Range {
        SnmpPdu* const* first;
        std::size_t count;
        SnmpPdu* const* begin() const { return first; }
        SnmpPdu* const* end() const { return first + count; }
        std::size_t size() const { return count; }
    };
    Range pdus() const {
        if (singleBatch_ != nullptr)
            return {&singleBatch_, 1};
        return {pdus_.data(), pdus_.size()};
    }

  private:
    std::vector<SnmpPdu*> pdus_;
    SnmpPdu single_{};  // the one batch: the request's own bindings under a new id
    SnmpPdu* singleBatch_ = nullptr;
};

// What the internal callback of a batch run needs: the caller's callback for the notices,
// and the merged answer it adds to.
struct MergeState {
    const SnmpCallback* caller;
    SnmpPdu* merged;  // null until the answer of a request sent as one batch comes
    LONG status;      // last status the exchange reported, or the merging failure
    DWORD offset;     // variables of the whole request before the current batch
    LONG wholeId;     // the request id of the whole request
};

DWORD CountVariables(const SnmpPdu* pdu) {
    DWORD n = 0;
    for (const SnmpVarBind* bind = pdu->first; bind != nullptr; bind = bind->next)
        ++n;
    return n;
}

// The first error an agent reports for a batch (other than the noSuchName of a one-name
// batch, which becomes a marked variable) is the error of the whole request: the merged
// answer carries it, with the index counted over the whole request (0 when the agent's
// index names no variable of the batch).
void CarryError(SnmpPdu* merged, const SnmpPdu* batch, const SnmpPdu* response, DWORD offset) {
    if (merged->errorStatus != SNMP_ERR_NOERROR || response->errorStatus == SNMP_ERR_NOERROR)
        return;
    merged->errorStatus = response->errorStatus;
    const LONG index = response->errorIndex;
    const DWORD inBatch = CountVariables(batch);
    merged->errorIndex =
        index >= 1 && static_cast<DWORD>(index) <= inBatch ? static_cast<LONG>(offset) + index : 0;
}

// The response's bindings move to the end of the merged answer; the response keeps none.
void TakeBindings(SnmpPdu* merged, SnmpPdu* response) {
    if (response->first == nullptr)
        return;
    if (merged->last != nullptr) {
        merged->last->next = response->first;
    } else {
        merged->first = response->first;
    }
    merged->last = response->last;
    response->first = nullptr;
    response->last = nullptr;
}

LONG Merge(SnmpPdu* merged, const SnmpPdu* batch, SnmpPdu* response, DWORD offset) {
    if (merged->type != SNMP_PDU_RESPONSE || response->type != SNMP_PDU_RESPONSE)
        return NMS_SNMP_ERR_MERGE;
    if (response->errorStatus == SNMP_ERR_NOSUCHNAME) {
        // Only a one-variable batch gets here: its name is the one the agent does not know.
        if (batch->first == nullptr)
            return NMS_SNMP_OK;
        SnmpVarBind* copy = snmp_varbind_create(batch->first->name, nullptr);
        if (copy == nullptr)
            return NMS_SNMP_ERR_NO_MEMORY;
        copy->value.type = SNMP_TYPE_NO_SUCH_NAME;
        snmp_pdu_append(merged, copy);
        return NMS_SNMP_OK;
    }
    CarryError(merged, batch, response, offset);
    TakeBindings(merged, response);
    return NMS_SNMP_OK;
}

void BatchCallback(LONG status, SnmpTarget* target, SnmpRequestContext* context, SnmpPdu* response,
                   DWORD_PTR userValue) {
    MergeState* state = reinterpret_cast<MergeState*>(userValue);
    state->status = status;
    switch (status) {
        case NMS_SNMP_NOTICE_RESEND:
        case NMS_SNMP_NOTICE_WAITING:
        case NMS_SNMP_ERR_NO_ANSWER:
            state->caller->function(status, target, context, nullptr, state->caller->userValue);
            break;
        case NMS_SNMP_OK:
            if (response == nullptr)
                break;
            if (state->merged == nullptr && response->type == SNMP_PDU_RESPONSE &&
                response->errorStatus != SNMP_ERR_NOSUCHNAME) {
                // The answer of the only batch is the whole answer, as merging it into an
                // empty one would make it: under the whole request's id, with an error
                // index only where it names a variable.
                response->requestId = state->wholeId;
                const LONG index = response->errorIndex;
                const bool names = response->errorStatus != SNMP_ERR_NOERROR && index >= 1 &&
                                   static_cast<DWORD>(index) <= CountVariables(context->request);
                response->errorIndex = names ? index : 0;
                state->merged = response;
                return;
            }
            if (state->merged == nullptr) {
                state->status =
                    nms_snmp_make_request(SNMP_PDU_RESPONSE, &state->wholeId, &state->merged);
                if (state->status != NMS_SNMP_OK)
                    break;
            }
            state->status = Merge(state->merged, context->request, response, state->offset);
            break;
        default:
            break;
    }
    if (response != nullptr)
        snmp_pdu_free(response);
}

// A GET or GETNEXT of at most one batch of variables, all of types a batch may carry.
bool FitsOneBatch(const SnmpPdu* request) {
    if (request->type != SNMP_PDU_GET && request->type != SNMP_PDU_GETNEXT)
        return false;
    DWORD count = 0;
    for (const SnmpVarBind* bind = request->first; bind != nullptr; bind = bind->next) {
        if (++count > NMS_SNMP_BATCH_SIZE || !IsBatchableType(bind->value.type))
            return false;
    }
    return true;
}

LONG RunBatches(SnmpEndpoint* endpoint, SnmpTarget* target, SnmpPdu* request,
                const SnmpCallback* callback, DWORD size) {
    Batches batches;
    LONG status = batches.Split(request, size);
    if (status != NMS_SNMP_OK)
        return status;

    LONG wholeId = request->requestId;
    // A request of several batches merges their answers into one; the answer of a request
    // sent as one batch becomes the whole answer itself.
    SnmpPdu* merged = nullptr;
    if (batches.pdus().size() > 1) {
        status = nms_snmp_make_request(SNMP_PDU_RESPONSE, &wholeId, &merged);
        if (status != NMS_SNMP_OK)
            return status;
    }

    SnmpRequestContext whole{endpoint, request};
    MergeState state{callback, merged, NMS_SNMP_OK, 0, wholeId};
    SnmpCallback internal{&BatchCallback, reinterpret_cast<DWORD_PTR>(&state)};
    bool first = true;
    for (SnmpPdu* batch : batches.pdus()) {
        if (!first) {
            callback->function(NMS_SNMP_NOTICE_NEXT_BATCH, target, &whole, nullptr,
                               callback->userValue);
            if (request->requestId == 0) {
                snmp_pdu_free(state.merged);
                return NMS_SNMP_ERR_CANCELLED;
            }
        }
        first = false;
        SnmpDatagram datagram;
        status = snmp_engine_encode(batch, target, &datagram);
        if (status != NMS_SNMP_OK) {
            snmp_pdu_free(state.merged);
            return status;
        }
        SnmpRequestContext context{endpoint, batch};
        state.status = NMS_SNMP_OK;
        status = snmp_engine_exchange(&context, target, &datagram, &internal, size);
        snmp_engine_release(&datagram);
        if (status != NMS_SNMP_OK) {
            snmp_pdu_free(state.merged);
            return status;
        }
        if (state.status != NMS_SNMP_OK) {
            // The answer came but could not be merged: report that instead of a success
            // without a final callback.
            snmp_pdu_free(state.merged);
            return state.status;
        }
        state.offset += CountVariables(batch);
    }
    if (state.merged == nullptr) {
        status = nms_snmp_make_request(SNMP_PDU_RESPONSE, &wholeId, &state.merged);
        if (status != NMS_SNMP_OK)
            return status;
    }
    callback->function(NMS_SNMP_OK, target, &whole, state.merged, callback->userValue);
    return NMS_SNMP_OK;
}

}  // namespace

LONG nms_snmp_request(SnmpEndpoint* endpoint, SnmpTarget* target, SnmpPdu* request,
                      const SnmpCallback* callback) noexcept {
    if (endpoint == nullptr || endpoint->socket == 0)
        return NMS_SNMP_ERR_NO_ENDPOINT;
    if (target == nullptr || target->communityLength <= 0 || target->community == nullptr ||
        target->communityKind < 1 || target->communityKind > 2)
        return NMS_SNMP_ERR_BAD_TARGET;
    if (request == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    if (endpoint->mode == SNMP_MODE_BLOCKING &&
        (callback == nullptr || callback->function == nullptr))
        return NMS_SNMP_ERR_NO_CALLBACK;

    // A GET or GETNEXT that goes out as one batch is refused by that batch's own encoding
    // before anything goes out; it is the whole request under another request id, so
    // encoding the whole first would only do the same work twice.
    if (endpoint->mode == SNMP_MODE_BLOCKING && FitsOneBatch(request)) {
        LONG status = RunBatches(endpoint, target, request, callback, NMS_SNMP_BATCH_SIZE);
        if (status == NMS_SNMP_BATCH_TOOBIG || status == NMS_SNMP_BATCH_NOSUCHNAME)
            status = RunBatches(endpoint, target, request, callback, 1);
        return status;
    }

    // Encoding the whole request first refuses what can never be sent before anything
    // goes out.
    SnmpDatagram whole;
    LONG status = snmp_engine_encode(request, target, &whole);
    if (status != NMS_SNMP_OK)
        return status;

    if (endpoint->mode == SNMP_MODE_BLOCKING) {
        if (request->type == SNMP_PDU_SET) {
            SnmpRequestContext context{endpoint, request};
            status = snmp_engine_exchange(&context, target, &whole, callback, 0);
            snmp_engine_release(&whole);
            return status;
        }
        snmp_engine_release(&whole);
        if (request->type != SNMP_PDU_GET && request->type != SNMP_PDU_GETNEXT)
            return NMS_SNMP_ERR_PDU_TYPE;
        status = RunBatches(endpoint, target, request, callback, NMS_SNMP_BATCH_SIZE);
        if (status == NMS_SNMP_BATCH_TOOBIG || status == NMS_SNMP_BATCH_NOSUCHNAME)
            status = RunBatches(endpoint, target, request, callback, 1);
        return status;
    }
    // Modes 3 and 4 hand the datagram to the send queue; the answer is read with
    // nms_snmp_receive.
    if (endpoint->mode == SNMP_MODE_QUEUED || endpoint->mode == SNMP_MODE_NOTIFY)
        status = snmp_engine_queue_datagram(endpoint, target->address, whole.bytes, whole.length);
    else
        status = NMS_SNMP_ERR_NO_ENDPOINT;
    snmp_engine_release(&whole);
    return status;
}
