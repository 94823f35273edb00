/*
 * Keeps trap filters as a singly linked list that the listener walks in order when it registers.
 * Adding copies the item and its bytes, so the caller's buffer is free again once the call
 * returns.
 */
#include <cstring>
#include <new>

#include "snmplib/engine/snmp_trap_listen.h"
#include "snmplib/text/snmp_engine_status.h"

LONG nms_snmp_filter_add(SnmpTrapFilterNode** list, const SnmpTrapFilterItem* item) noexcept {
    if (list == nullptr || item == nullptr || item->kind < NMS_TRAP_ITEM_FIRST_TEXT ||
        item->kind > NMS_TRAP_ITEM_LAST_NUMBER || item->matchCode < 0 || item->matchCode > 0xFFFF ||
        item->length < 0 || (item->length > 0 && item->data == nullptr)) {
        return NMS_SNMP_ERR_BAD_FILTER_ITEM;
    }
    auto* node = new (std::nothrow) SnmpTrapFilterNode{*item, nullptr};
    if (node == nullptr) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    // A zero-length item still gets a one-byte buffer, so the data pointer of a stored node is
    // never null.
    BYTE* copy = new (std::nothrow) BYTE[item->length > 0 ? item->length : 1];
    if (copy == nullptr) {
        delete node;
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    if (item->length > 0) {
        std::memcpy(copy, item->data, static_cast<std::size_t>(item->length));
    }
    node->item.data = copy;
    // tail is the address of the link to fill, so an empty list needs no special case.
    SnmpTrapFilterNode** tail = list;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = node;
    return NMS_SNMP_OK;
}

LONG nms_snmp_filter_free(SnmpTrapFilterNode* list) noexcept {
    if (list == nullptr) {
        return NMS_SNMP_ERR_NO_FILTER_LIST;
    }
    while (list != nullptr) {
        SnmpTrapFilterNode* next = list->next;
        delete[] static_cast<const BYTE*>(list->item.data);
        delete list;
        list = next;
    }
    return NMS_SNMP_OK;
}
