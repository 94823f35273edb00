// GroupTypeRecord: the object kinds an application group is launched for.
#include "instlnch.h"

namespace {
// Key numbers of the group-type table.
constexpr int kAllRows = 0;
constexpr int kByGroupId = 1;
constexpr int kByTypeAndSubtype = 4;
}  // namespace

GroupTypeRecord::GroupTypeRecord() : GroupId(0), Type(0), Subtype(0) {}

void GroupTypeRecord::IteratorReset(int sort) {
    crsQuery(kAllRows, sort);
}

void GroupTypeRecord::IteratorReset(GROUPID groupId, int sort) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsQuery(kByGroupId, sort);
}

void GroupTypeRecord::IteratorReset(TYPE type, SUBTYPE subtype, int sort) {
    if (pData != nullptr) {
        pData->type = static_cast<SHORT>(type);
        pData->subType = static_cast<SHORT>(subtype);
    }
    crsQuery(kByTypeAndSubtype, sort);
}

int GroupTypeRecord::Create() {
    return crsAdd(false);
}

void GroupTypeRecord::Delete(GROUPID groupId) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsDelete(kByGroupId);
}

// The buffer keeps type and subtype in 32-bit fields; the ids are 16-bit and keep their sign.
void GroupTypeRecord::PutDataInBuf() {
    pData->applGroupId = GroupId;
    pData->type = static_cast<SHORT>(Type);
    pData->subType = static_cast<SHORT>(Subtype);
}

void GroupTypeRecord::GetDataFromBuf() {
    GroupId = pData->applGroupId;
    Type = static_cast<SHORT>(pData->type);
    Subtype = static_cast<SHORT>(pData->subType);
}
