// Building request PDUs from dotted OID text, cancelling a running request, and comparing
// the names of an answer with those of its request.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/coder/snmp_value.h"
#include "snmplib/engine/snmp_endpoint.h"

// Request ids come from one counter per copy of the engine (locked: probes on several
// threads draw ids at once). It is seeded with time XOR process id XOR the copy's salt
// when it is 0 or above this bound, before each use.
constexpr DWORD NMS_SNMP_REQUEST_ID_RESEED = 4000000000u;

// The next request id, advancing the counter.
LONG nms_snmp_next_request_id() noexcept;

// The salt of this copy of the engine: fixed for the life of the copy, and different in
// every module that links the engine, so that no two copies in one process hand out the
// same ids.
DWORD nms_snmp_request_id_salt() noexcept;

// Test seam: sets the counter (0 or a value above NMS_SNMP_REQUEST_ID_RESEED makes the
// next use reseed it).
void nms_snmp_set_request_id_counter(DWORD value) noexcept;

// A new empty PDU of type GET, GETNEXT, GetResponse or SET into *out. requestId null: a
// fresh id from the counter; otherwise the given id unchanged.
// NMS_SNMP_ERR_PDU_TYPE, NMS_SNMP_ERR_NO_PDU (no out pointer), NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_make_request(WORD type, const LONG* requestId, SnmpPdu** out) noexcept;

// A new PDU of type GET, GETNEXT or SET with the names of source's variables in order
// (and, for SET, their values). The caller owns *out; on failure *out is null.
// NMS_SNMP_ERR_PDU_TYPE, NMS_SNMP_ERR_NO_PDU, NMS_SNMP_ERR_NO_SOURCE,
// NMS_SNMP_ERR_PDU_EMPTY (source without variables), or the first failure of adding.
LONG nms_snmp_make_next(const LONG* requestId, WORD type, const SnmpPdu* source,
                        SnmpPdu** out) noexcept;

// Appends the variable named by oidText to pdu. GET and GETNEXT carry NULL whatever value
// is given; SET and Trap need a value of a type that can be sent.
// NMS_SNMP_ERR_BAD_OID (text missing, empty, invalid, or of 485 or more components),
// NMS_SNMP_ERR_NO_PDU (no PDU, or SET/Trap without value), NMS_SNMP_ERR_PDU_TYPE,
// NMS_SNMP_ERR_VALUE_TYPE, NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_add_var(SnmpPdu* pdu, const char* oidText, const SnmpValue* value) noexcept;

// Releases a PDU. NMS_SNMP_ERR_NO_PDU_TO_FREE for none.
LONG nms_snmp_free_pdu(SnmpPdu* pdu) noexcept;

// Cancels the running request: its request id becomes 0, which the engine's waits and
// batch loop notice. Callbacks call it with the context they were handed.
// NMS_SNMP_ERR_NO_PDU, NMS_SNMP_ERR_NO_ENDPOINT, NMS_SNMP_ERR_MODE (not mode 1).
LONG nms_snmp_cancel(SnmpEndpoint* endpoint, SnmpPdu* request) noexcept;

// Compares the names of base and response position by position. *flags receives a heap
// array (release with free()) of min(count of base, count of response) elements: 1 where
// the base name is a prefix of (or equal to) the response name and the response variable
// is not marked noSuchName, else -1. Result 0 when at least one element is 1,
// NMS_SNMP_ERR_NO_MATCH when none is. On NMS_SNMP_ERR_NO_PDU (no base),
// NMS_SNMP_ERR_NO_SOURCE (no response), NMS_SNMP_ERR_PDU_EMPTY (response without
// variables) and NMS_SNMP_ERR_BASE_EMPTY (base without variables) the array holds one
// element, -1. NMS_SNMP_ERR_NO_FLAGS when flags is null; NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_match_vars(const SnmpPdu* base, const SnmpPdu* response, LONG** flags) noexcept;

// The same comparison into the caller's array, for readers that match every answer:
// flags[0..*compared) receive the elements nms_snmp_match_vars would return, with the same
// result. NMS_SNMP_ERR_NO_MEMORY, with *compared the number of elements needed, when that
// is more than capacity. NMS_SNMP_ERR_NO_FLAGS when flags or compared is null.
LONG nms_snmp_match_vars_into(const SnmpPdu* base, const SnmpPdu* response, LONG* flags,
                              DWORD capacity, DWORD* compared) noexcept;
