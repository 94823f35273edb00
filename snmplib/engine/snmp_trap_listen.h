// The trap listener: registers trap filters with the console's event daemon under the
// client name "snmp_api" and receives the traps the daemon forwards.
#pragma once

#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/engine/snmp_trap_status.h"

// Item kinds: 1 to 3 are matched against text, 4 to 6 against a number.
constexpr LONG NMS_TRAP_ITEM_FIRST_TEXT = 1;
constexpr LONG NMS_TRAP_ITEM_LAST_TEXT = 3;
constexpr LONG NMS_TRAP_ITEM_LAST_NUMBER = 6;
// Registration kinds the daemon knows.
constexpr WORD NMS_TRAP_REGISTER_KIND_7 = 7;
constexpr WORD NMS_TRAP_REGISTER_KIND_8 = 8;

// One filter item. Text items carry text (`length` bytes, at most 63 are sent); numeric
// items carry a 32-bit number in their first four data bytes.
struct SnmpTrapFilterItem {
    LONG kind;       // 1..6
    LONG matchCode;  // passed to the daemon as a 16-bit value
    const void* data;
    LONG length;
};

// A singly linked list of filter items; the list owns copies of the items' data.
struct SnmpTrapFilterNode {
    SnmpTrapFilterItem item;
    SnmpTrapFilterNode* next;
};

// Appends a copy of `item` (and of its data) at the end of *list (null: an empty list).
// Returns 0, NMS_SNMP_ERR_BAD_FILTER_ITEM (no item, kind outside 1..6, match code outside
// 0..65535, negative length, or data missing for a non-zero length), or
// NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_filter_add(SnmpTrapFilterNode** list, const SnmpTrapFilterItem* item) noexcept;

// Releases a list made by nms_snmp_filter_add. NMS_SNMP_ERR_NO_FILTER_LIST for none.
LONG nms_snmp_filter_free(SnmpTrapFilterNode* list) noexcept;

// Connects to the event daemon (settings of the event client) and registers `filters`
// (null: none) with registration kind 7 or 8, in messages of at most ten entries. The
// connection becomes the endpoint's socket.
// Mode 3 returns once registered; the caller reads the daemon's messages itself.
// Mode 1 then waits for forwarded traps as long as the endpoint has a socket, dispatching
// the thread's messages at least once a second (also while a forwarded message is still
// arriving), and hands each to callback(0, target, context, pdu) (target: the trap's
// agent address and community, the community at its full length; the callback owns the
// PDU). A forward that does not decode goes to callback(status, null, context, null) and
// the listener goes on; a receive failure (the connection closed or failed) goes there
// too and ends the call with it. A callback ends the loop by closing context->endpoint
// (nms_snmp_close). The filters go out in messages of ten entries, and then one with the
// rest, also when none is left, so the last message always holds fewer than ten.
// Returns 0 or NMS_SNMP_ERR_NO_ENDPOINT, NMS_SNMP_ERR_MODE (mode other than 1 or 3),
// NMS_SNMP_ERR_NO_CALLBACK, NMS_SNMP_ERR_REGISTRATION_KIND, NMS_SNMP_ERR_STARTUP,
// NMS_SNMP_ERR_EVENTD_CONNECT, NMS_SNMP_ERR_BAD_FILTER_ITEM, a send status of the event
// client, NMS_SNMP_ERR_WAIT / NMS_SNMP_ERR_INTERRUPTED (the wait failed), or a receive
// status of the event client.
LONG nms_snmp_trap_listen(SnmpEndpoint* endpoint, const SnmpTrapFilterNode* filters,
                          WORD registrationKind, const SnmpCallback* callback) noexcept;
