// ApplicationRecord: the console's application table.
#include "instlnch.h"
#include "instlnch/record_text.h"

using instlnch::GetText;
using instlnch::PutText;

namespace {
// Key numbers of the application table.
constexpr int kAllRows = 0;
// These numbers select the key in the shared crsQuery, crsModify and crsDelete; the buffer fields
// belonging to that key must be filled before the call.
constexpr int kByAppId = 1;
constexpr int kByGroupId = 2;
constexpr int kByTag = 4;
}  // namespace

ApplicationRecord::ApplicationRecord()
    : AppId(0), GroupId(0), TarnlinkVersion(0), Menu(ACTIONS), Flags(0) {}

void ApplicationRecord::IteratorReset(int sort) {
    crsQuery(kAllRows, sort);
}

// The group id travels through the row buffer. When the attach failed pData is null, the write is
// skipped, and crsQuery opens nothing, so the iteration ends at once.
void ApplicationRecord::IteratorReset(GROUPID groupId, int sort) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsQuery(kByGroupId, sort);
}

void ApplicationRecord::IteratorReset(const CString& appTag) {
    if (pData != nullptr) {
        PutText(pData->applTag, appTag);
    }
    crsQuery(kByTag, 0);
}

// Runs a fresh query, which drops any iteration in progress on this object. It returns 0 both for
// no row and for a failed read; GetErr tells them apart.
int ApplicationRecord::Get(APPID appId) {
    if (pData != nullptr) {
        pData->applId = appId;
    }
    crsQuery(kByAppId, 0);
    return crsGet();
}

int ApplicationRecord::Create() {
    if (crsAdd(true) == 0) {
        return 0;
    }
    // AddNext was asked to assign the id, so it is read back from the buffer. On failure AppId
    // keeps its old value.
    AppId = pData->applId;
    return 1;
}

int ApplicationRecord::Modify() {
    return crsModify(kByAppId);
}

// Only the key field is written; the members are neither used nor changed.
void ApplicationRecord::Delete(APPID appId) {
    if (pData != nullptr) {
        pData->applId = appId;
    }
    crsDelete(kByAppId);
}

void ApplicationRecord::Delete(GROUPID groupId) {
    if (pData != nullptr) {
        pData->applGroupId = groupId;
    }
    crsDelete(kByGroupId);
}

// pData is used unchecked here because crsAdd and crsModify return early when it is null.
void ApplicationRecord::PutDataInBuf() {
    pData->applId = AppId;
    pData->applGroupId = GroupId;
    pData->tarnlinkVersion = TarnlinkVersion;
    pData->menuSelector = static_cast<SHORT>(Menu);
    pData->flags = Flags;
    PutText(pData->applTag, AppTag);
    PutText(pData->bitMap, Bitmap);
    PutText(pData->menuItemStr, MenuItem);
    PutText(pData->menuHelp, MenuHelp);
    PutText(pData->lineArgs, Args);
    PutText(pData->separator, Separator);
}

void ApplicationRecord::GetDataFromBuf() {
    AppId = pData->applId;
    GroupId = pData->applGroupId;
    TarnlinkVersion = pData->tarnlinkVersion;
    Menu = static_cast<MENU>(pData->menuSelector);
    Flags = pData->flags;
    AppTag = GetText(pData->applTag);
    Bitmap = GetText(pData->bitMap);
    MenuItem = GetText(pData->menuItemStr);
    MenuHelp = GetText(pData->menuHelp);
    Args = GetText(pData->lineArgs);
    Separator = GetText(pData->separator);
}
