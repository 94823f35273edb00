// GroupObjectRecord: managed objects attached to an application group.
#include "instlnch.h"

namespace {
// Key numbers of the group-object table.
constexpr int kAllRows = 0;
constexpr int kByGroupId = 1;
constexpr int kByOid = 2;
constexpr int kByGroupIdAndOid = 3;
}  // namespace

GroupObjectRecord::GroupObjectRecord() : GroupId(0), Oid(0) {}

void GroupObjectRecord::IteratorReset(int sort) {
    crsQuery(kAllRows, sort);
}

// The overloads differ in the type of the first argument, which decides the buffer field filled
// and the key queried.
void GroupObjectRecord::IteratorReset(GROUPID groupId, int sort) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsQuery(kByGroupId, sort);
}

void GroupObjectRecord::IteratorReset(SNMP_OID oid, int sort) {
    if (pData != nullptr) {
        pData->oId = oid;
    }
    crsQuery(kByOid, sort);
}

// This key spans two fields, so both must be in the buffer before the query starts. Returns 1 with
// the members loaded, or 0 for no row or an error.
int GroupObjectRecord::Get(GROUPID groupId, SNMP_OID oid) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
        pData->oId = oid;
    }
    crsQuery(kByGroupIdAndOid, 0);
    return crsGet();
}

// Copies nothing back from the buffer, so GroupId and Oid stay as the caller set them.
int GroupObjectRecord::Create() {
    return crsAdd(true);
}

void GroupObjectRecord::Delete(GROUPID groupId) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsDelete(kByGroupId);
}

void GroupObjectRecord::Delete(SNMP_OID oid) {
    if (pData != nullptr) {
        pData->oId = oid;
    }
    crsDelete(kByOid);
}

// Reached through crsAdd, which has already checked pData.
void GroupObjectRecord::PutDataInBuf() {
    pData->applGroupId = GroupId;
    pData->oId = Oid;
}

void GroupObjectRecord::GetDataFromBuf() {
    GroupId = pData->applGroupId;
    Oid = pData->oId;
}
