// GroupRecord: the console's application group table.
#include "instlnch.h"
#include "instlnch/record_text.h"

using instlnch::GetText;
using instlnch::PutText;

namespace {
// Key numbers of the application group table.
constexpr int kAllRows = 0;
constexpr int kByGroupId = 1;
constexpr int kByTag = 2;
}  // namespace

GroupRecord::GroupRecord() : GroupId(0) {}

void GroupRecord::IteratorReset(int sort) {
    crsQuery(kAllRows, sort);
}

int GroupRecord::Get(GROUPID groupId) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsQuery(kByGroupId, 0);
    return crsGet();
}

// When no row matches, the members stay untouched, so GroupId is still 0 on a new object.
// Deinstallation relies on this to recognise an unknown tag.
int GroupRecord::Get(const CString& groupTag) {
    if (pData != nullptr) {
        PutText(pData->applGroupTag, groupTag);
    }
    crsQuery(kByTag, 0);
    return crsGet();
}

int GroupRecord::Create() {
    if (crsAdd(true) == 0) {
        return 0;
    }
    // The assigned group id exists only in the buffer until it is copied here, and callers need it
    // to link other rows to the group.
    GroupId = pData->applGroupId;
    return 1;
}

int GroupRecord::Modify() {
    return crsModify(kByGroupId);
}

void GroupRecord::Delete(GROUPID groupId) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsDelete(kByGroupId);
}

// The row is chosen by the argument, not by the GroupTag member, and the members keep their values
// afterwards.
void GroupRecord::Delete(const CString& groupTag) {
    if (pData != nullptr) {
        PutText(pData->applGroupTag, groupTag);
    }
    crsDelete(kByTag);
}

void GroupRecord::PutDataInBuf() {
    pData->applGroupId = GroupId;
    PutText(pData->applGroupTag, GroupTag);
    PutText(pData->integrationDll, IntegrationDll);
}

// Runs only after a successful read, which needs an open handle and therefore a valid pData.
void GroupRecord::GetDataFromBuf() {
    GroupId = pData->applGroupId;
    GroupTag = GetText(pData->applGroupTag);
    IntegrationDll = GetText(pData->integrationDll);
}
