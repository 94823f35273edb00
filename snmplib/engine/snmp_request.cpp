#include "snmplib/engine/snmp_request.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/win32/process.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/value_text.h"

namespace {

// Probes on several threads draw ids at once; each id is handed out once (one atomic
// exchange per draw, no lock: a table walk draws one per answer).
std::atomic<DWORD> g_requestIdCounter{0};

// Every module that links the engine (each probe plug-in, the console's own code) has a
// counter of its own, and time XOR process id alone would start them all at the same id.
// An answer that arrives late, on a port the system has since given to another module's
// socket, would then match that module's request. A salt of each copy's own keeps their
// ids apart: the counter's address (no two copies share it) and a random number.
DWORD CopySalt() {
    static const DWORD salt = [] {
        const auto address = reinterpret_cast<std::uintptr_t>(&g_requestIdCounter);
        DWORD mixed = static_cast<DWORD>(address ^ (static_cast<std::uint64_t>(address) >> 32));
        try {
            std::random_device random;
            mixed ^= static_cast<DWORD>(random());
        } catch (...) {
            // The address alone still tells the copies apart.
        }
        // Time and process id stay below 2^31, and so must the seed: a seed above the
        // reseeding bound would be drawn again at every use.
        return mixed & 0x7FFFFFFFu;
    }();
    return salt;
}

bool IsSendableType(SHORT type) {
    switch (type) {
        case SNMP_TYPE_INTEGER:
        case SNMP_TYPE_TIMETICKS:
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_NULL:
        case SNMP_TYPE_OBJECT_ID:
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            return true;
        default:
            return false;
    }
}

// Appends a binding of the name's components (and, to a SET or trap, of the value) to the
// PDU: nms_snmp_add_var once the text has been read. A name of no components or of
// SNMP_MAX_BUILD_LENGTH or more is refused as its text would be.
LONG AddVar(SnmpPdu* pdu, const DWORD* components, WORD count, const SnmpValue* value) {
    if (pdu == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    const bool carriesValue = pdu->type == SNMP_PDU_SET || pdu->type == SNMP_PDU_TRAP;
    if (carriesValue && value == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    if (count == 0 || count >= SNMP_MAX_BUILD_LENGTH)
        return NMS_SNMP_ERR_BAD_OID;
    if (pdu->type != SNMP_PDU_GET && pdu->type != SNMP_PDU_GETNEXT && !carriesValue)
        return NMS_SNMP_ERR_PDU_TYPE;
    if (carriesValue && !IsSendableType(value->type))
        return NMS_SNMP_ERR_VALUE_TYPE;
    // The binding copies the name into its own block; this record only points at it.
    const SnmpOid name{const_cast<DWORD*>(components), count};
    // GET and GETNEXT ask with NULL values, whatever the caller passed.
    SnmpVarBind* bind = snmp_varbind_create(&name, carriesValue ? value : nullptr);
    if (bind == nullptr)
        return NMS_SNMP_ERR_NO_MEMORY;
    if (snmp_pdu_append(pdu, bind) != SNMP_CODER_OK) {
        snmp_varbind_free(bind);
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    return NMS_SNMP_OK;
}

}  // namespace

LONG nms_snmp_next_request_id() noexcept {
    DWORD current = g_requestIdCounter.load(std::memory_order_relaxed);
    for (;;) {
        DWORD id = current;
        if (id == 0 || id > NMS_SNMP_REQUEST_ID_RESEED) {
            id =
                static_cast<DWORD>(std::time(nullptr)) ^ static_cast<DWORD>(_getpid()) ^ CopySalt();
        }
        // Fails, with `current` reloaded, when another thread drew an id in between.
        if (g_requestIdCounter.compare_exchange_weak(current, id + 1, std::memory_order_relaxed))
            return static_cast<LONG>(id);
    }
}

DWORD nms_snmp_request_id_salt() noexcept {
    return CopySalt();
}

void nms_snmp_set_request_id_counter(DWORD value) noexcept {
    g_requestIdCounter.store(value, std::memory_order_relaxed);
}

LONG nms_snmp_make_request(WORD type, const LONG* requestId, SnmpPdu** out) noexcept {
    if (type < SNMP_PDU_GET || type > SNMP_PDU_SET)
        return NMS_SNMP_ERR_PDU_TYPE;
    if (out == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    *out = nullptr;
    LONG id = requestId != nullptr ? *requestId : nms_snmp_next_request_id();
    *out = snmp_pdu_create(type, id, 0, 0);
    return *out != nullptr ? NMS_SNMP_OK : NMS_SNMP_ERR_NO_MEMORY;
}

LONG nms_snmp_make_next(const LONG* requestId, WORD type, const SnmpPdu* source,
                        SnmpPdu** out) noexcept {
    if (type != SNMP_PDU_GET && type != SNMP_PDU_GETNEXT && type != SNMP_PDU_SET)
        return NMS_SNMP_ERR_PDU_TYPE;
    if (out == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    *out = nullptr;
    if (source == nullptr)
        return NMS_SNMP_ERR_NO_SOURCE;
    SnmpPdu* pdu = nullptr;
    LONG status = nms_snmp_make_request(type, requestId, &pdu);
    if (status != NMS_SNMP_OK)
        return status;
    if (source->first == nullptr) {
        snmp_pdu_free(pdu);
        return NMS_SNMP_ERR_PDU_EMPTY;
    }
    // Each name goes into the next request as its components, which is what the dotted
    // text would parse back to: a decoded component is at most 32 bits, so its text has
    // no leading zero and no run the text check refuses.
    for (const SnmpVarBind* bind = source->first; bind != nullptr; bind = bind->next) {
        const SnmpOid* name = bind->name;
        status = name == nullptr || (name->components == nullptr && name->count != 0)
                     ? NMS_SNMP_ERR_BAD_OID
                     : AddVar(pdu, name->components, name->count,
                              type == SNMP_PDU_SET ? &bind->value : nullptr);
        if (status != NMS_SNMP_OK) {
            snmp_pdu_free(pdu);
            return status;
        }
    }
    *out = pdu;
    return NMS_SNMP_OK;
}

LONG nms_snmp_add_var(SnmpPdu* pdu, const char* oidText, const SnmpValue* value) noexcept {
    if (oidText == nullptr || oidText[0] == '\0')
        return NMS_SNMP_ERR_BAD_OID;
    if (pdu == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    if ((pdu->type == SNMP_PDU_SET || pdu->type == SNMP_PDU_TRAP) && value == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    // Names of SNMP_MAX_BUILD_LENGTH components or more are refused.
    DWORD components[SNMP_MAX_BUILD_LENGTH - 1];
    WORD count = 0;
    if (nms_snmp_oid_parse_within(components, SNMP_MAX_BUILD_LENGTH - 1, &count, oidText) !=
        NMS_SNMP_OK)
        return NMS_SNMP_ERR_BAD_OID;
    return AddVar(pdu, components, count, value);
}

LONG nms_snmp_free_pdu(SnmpPdu* pdu) noexcept {
    if (pdu == nullptr)
        return NMS_SNMP_ERR_NO_PDU_TO_FREE;
    snmp_pdu_free(pdu);
    return NMS_SNMP_OK;
}

LONG nms_snmp_cancel(SnmpEndpoint* endpoint, SnmpPdu* request) noexcept {
    if (request == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    if (endpoint == nullptr)
        return NMS_SNMP_ERR_NO_ENDPOINT;
    if (endpoint->mode != SNMP_MODE_BLOCKING)
        return NMS_SNMP_ERR_MODE;
    request->requestId = 0;
    return NMS_SNMP_OK;
}

LONG nms_snmp_match_vars_into(const SnmpPdu* base, const SnmpPdu* response, LONG* flags,
                              DWORD capacity, DWORD* compared) noexcept {
    if (flags == nullptr || compared == nullptr)
        return NMS_SNMP_ERR_NO_FLAGS;
    LONG failure = NMS_SNMP_OK;
    if (base == nullptr)
        failure = NMS_SNMP_ERR_NO_PDU;
    else if (response == nullptr)
        failure = NMS_SNMP_ERR_NO_SOURCE;
    else if (response->first == nullptr)
        failure = NMS_SNMP_ERR_PDU_EMPTY;
    else if (base->first == nullptr)
        failure = NMS_SNMP_ERR_BASE_EMPTY;
    if (failure != NMS_SNMP_OK) {
        *compared = 1;
        if (capacity < 1)
            return NMS_SNMP_ERR_NO_MEMORY;
        flags[0] = -1;
        return failure;
    }
    // Both lists are walked once, up to the end of the shorter.
    DWORD n = 0;
    for (const SnmpVarBind *b = base->first, *r = response->first; b && r; b = b->next, r = r->next)
        ++n;
    *compared = n;
    if (n > capacity)
        return NMS_SNMP_ERR_NO_MEMORY;
    bool any = false;
    const SnmpVarBind* b = base->first;
    const SnmpVarBind* r = response->first;
    for (DWORD i = 0; i < n; ++i, b = b->next, r = r->next) {
        bool under =
            r->value.type != SNMP_TYPE_NO_SUCH_NAME && snmp_oid_is_prefix(b->name, r->name);
        flags[i] = under ? 1 : -1;
        any = any || under;
    }
    return any ? NMS_SNMP_OK : NMS_SNMP_ERR_NO_MATCH;
}

LONG nms_snmp_match_vars(const SnmpPdu* base, const SnmpPdu* response, LONG** flags) noexcept {
    if (flags == nullptr)
        return NMS_SNMP_ERR_NO_FLAGS;
    *flags = nullptr;
    // Without room, the first call only says how many elements there are (at least one).
    LONG none = 0;
    DWORD needed = 0;
    nms_snmp_match_vars_into(base, response, &none, 0, &needed);
    auto* out = static_cast<LONG*>(std::malloc(sizeof(LONG) * needed));
    if (out == nullptr)
        return NMS_SNMP_ERR_NO_MEMORY;
    const LONG result = nms_snmp_match_vars_into(base, response, out, needed, &needed);
    *flags = out;
    return result;
}
