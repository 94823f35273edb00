// ZENTAppLaunchDeInstall: removes an application group and what hangs from it.
//
// The deletions run in a fixed order (group, group types, applications, INI entry) and are
// not transactional: a failure leaves the earlier deletions done. Each failure is one
// fixed line on the debugger output channel.
#include <optional>

#include "instlnch.h"
#include "instlnch/console_ini.h"
#include "instlnch/entry_guard.h"
#include "platform/win32/profile.h"

using instlnch::Trace;

namespace {

int Fail(const char* text) {
    Trace(text);
    return 1;
}

// Runs one step that the database layer or the platform may abort by raising. Returns
// whether it ran to its end; a raised exception is released and reported as failText.
template <class Step>
bool Guarded(const char* failText, Step step) {
    try {
        step();
        return true;
    } catch (...) {
        instlnch::DescribeCurrentException();
        Trace(failText);
        return false;
    }
}

// REQUIRES: a CNmDb3Setup outlives the call, so that every record object here is gone
// before it.
int Remove(const char* groupTagText) {
    CString groupTag;
    if (!Guarded("Bad value passed to DeInstall. Try again.\n",
                 [&] { groupTag = groupTagText != nullptr ? groupTagText : ""; })) {
        return 1;
    }

    // The group id stays 0 when no group has the tag; the store never hands out 0, so the
    // deletions below then select nothing.
    std::optional<GroupRecord> group;
    if (!Guarded("Exception: Retrieval of Group record failed.\n", [&] {
            group.emplace();
            group->Get(groupTag);
        })) {
        return 1;
    }
    if (group->GetErr() != 0) {
        return Fail("Group record Get error. Try again.\n");
    }
    const GROUPID groupId = group->GroupId;

    if (!Guarded("Exception: Deletion of Group record failed.\n",
                 [&] { group->Delete(groupTag); })) {
        return 1;
    }

    if (!Guarded("Exception: Deletion of Group type record(s) failed.\n", [&] {
            GroupTypeRecord groupType;
            groupType.Delete(groupId);
            groupType.ClearErr();
        })) {
        return 1;
    }

    ApplicationRecord app;
    APPID appId = 0;
    app.IteratorReset(groupId, ApplicationRecord::SORT_BY_APPID);
    while (app.IteratorGet()) {
        if (app.GroupId == groupId) {
            appId = app.AppId;
            break;
        }
    }
    if (app.GetErr() != 0) {
        return Fail("Application record Get error. Try again.\n");
    }

    // A failed read also finds no row; the error is checked first so that it is not
    // reported as a missing application.
    int appFound = app.Get(appId);
    if (app.GetErr() != 0) {
        return Fail("DB error looking for application record.\n");
    }
    if (!appFound) {
        return Fail("No application record for this tag. Try again.\n");
    }

    if (!Guarded("Application record deletion failed.\n", [&] { app.Delete(app.GroupId); })) {
        return 1;
    }

    CString iniPath;
    bool located = false;
    if (!Guarded("Exception raised by GetProfileString call to get ZENTGR.INI from WIN.INI.\n",
                 [&] { located = instlnch::ReadConsoleIniPath(iniPath); })) {
        return 1;
    }
    if (!located) {
        return Fail("File not found: by GetProfileString call to get ZENTGR.INI from WIN.INI.\n");
    }

    IniFile ini{iniPath};
    CString key;
    key.Format(FMT_INT, static_cast<int>(appId));
    if (!ini.DeleteEntry(INI_SEC_INSTLNCH, key)) {
        return Fail("The Entry for this application was not deleted from the ZENTGR.INI file.\n");
    }
    return 0;
}

int Deinstall(const char* groupTag) {
    CNmDb3Setup setup(1);
    return Remove(groupTag);
}

}  // namespace

extern "C" ZENT_EXPORT int ZENTAPI ZENTAppLaunchDeInstall(const char* groupTag) {
    try {
        return Deinstall(groupTag);
    } catch (...) {
        CString text;
        text.Format("DeInstall stopped by an exception: %s\n",
                    static_cast<const char*>(instlnch::DescribeCurrentException()));
        Trace(text);
        return 1;
    }
}
