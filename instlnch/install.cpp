// ZENTAppLaunchInstall: registers one add-on application with the console.
//
// The steps run in a fixed order and are not transactional: a failure leaves what the
// earlier steps wrote. Each failure is one fixed line on the debugger output channel.
#include <cstring>

#include "instlnch.h"
#include "instlnch/console_ini.h"
#include "instlnch/entry_guard.h"
#include "instlnch/record_text.h"
#include "platform/win32/profile.h"

using instlnch::GetText;
using instlnch::ReadConsoleIniPath;
using instlnch::Trace;

namespace {

// Version word of the application rows this library writes.
constexpr SHORT kTarnlinkVersion = 300;
// The object-kind list is used up to this many characters.
constexpr std::size_t kObjectListMax = 255;

// The three files an install names, after joining them to the request's directory.
struct InstallPaths {
    CString program;
    CString plugin;
    CString bitmap;
};

InstallPaths JoinPaths(const ZENT_AppConfig& config) {
    InstallPaths paths{GetText(config.szAppName), GetText(config.szDllName),
                       GetText(config.szBitmapFile)};
    CString dir = GetText(config.szAppPath);
    if (dir.IsEmpty()) {
        return paths;
    }
    // Names are appended as they are, even when absolute: the directory always leads.
    if (dir[dir.GetLength() - 1] != '\\') {
        dir += '\\';
    }
    paths.program = dir + paths.program;
    paths.plugin = dir + paths.plugin;
    paths.bitmap = dir + paths.bitmap;
    return paths;
}

// Whether the file opens for reading. Whatever the platform raises counts as "no".
// A directory opens on some hosts but cannot be read; the one-byte read refuses it.
bool FileOpensForReading(const CString& path) {
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
            return false;
        }
        char probe;
        file.Read(&probe, 1);
        file.Close();
        return true;
    } catch (...) {
        instlnch::DescribeCurrentException();
        return false;
    }
}

int Fail(const char* text) {
    Trace(text);
    return 1;
}

// Replaces the group's group-type rows with the object kinds named in the request. A
// token is a type name or TYPE.SUBTYPE and must match the upper-cased names of the
// subtype table exactly; tokens that match nothing are dropped. Write errors are ignored:
// the rows are a refinement, and the application is already registered.
void ReplaceGroupTypes(GROUPID groupId, const ZENT_AppConfig& config) {
    GroupTypeRecord groupType;
    groupType.Delete(groupId);
    groupType.ClearErr();

    char list[kObjectListMax + 1];
    std::size_t length = strnlen(config.szObjectToLaunchFor, kObjectListMax);
    std::memcpy(list, config.szObjectToLaunchFor, length);
    list[length] = '\0';

    CMapStringToPtr names(10);
    const char comma = COMMA[0];
    for (const char* token = list; *token != '\0';) {
        const char* end = std::strchr(token, comma);
        std::size_t tokenLength = end ? static_cast<std::size_t>(end - token) : std::strlen(token);
        if (tokenLength > 0) {
            names.SetAt(CString(token).Left(static_cast<int>(tokenLength)), nullptr);
        }
        token += tokenLength;
        if (*token == comma) {
            ++token;
        }
    }

    groupType.GroupId = groupId;
    if (names.IsEmpty()) {
        groupType.Type = TYPE::WILDCARD;
        groupType.Subtype = SUBTYPE::WILDCARD;
        groupType.Create();
        return;
    }

    // Walking in table order makes a whole-type token take the first subtype row of its
    // type; that row is then no longer offered to a TYPE.SUBTYPE token.
    SubTypeRecord subtype;
    subtype.IteratorReset(SubTypeRecord::SORT_BY_TYPE);
    while (!names.IsEmpty() && subtype.IteratorGet()) {
        CString typeKey = subtype.TypeName;
        typeKey.MakeUpper();
        CString subtypeKey = subtype.TypeName + DOT + subtype.SubtypeName;
        subtypeKey.MakeUpper();
        void* unused = nullptr;
        if (names.Lookup(typeKey, unused)) {
            groupType.Type = subtype.Type;
            groupType.Subtype = SUBTYPE::WILDCARD;
            groupType.Create();
            names.RemoveKey(typeKey);
        } else if (names.Lookup(subtypeKey, unused)) {
            groupType.Type = subtype.Type;
            groupType.Subtype = subtype.Subtype;
            groupType.Create();
            names.RemoveKey(subtypeKey);
        }
    }
}

// Reads into `app` the application row of (tag, group). Returns 1 when there is one.
int FindApplication(ApplicationRecord& app, const CString& appTag, GROUPID groupId) {
    app.IteratorReset(appTag);
    while (app.IteratorGet()) {
        if (app.GroupId == groupId) {
            return 1;
        }
    }
    return 0;
}

// Sets the members an install writes; the id stays as it is.
void FillApplication(ApplicationRecord& app, const ZENT_AppConfig& config,
                     const InstallPaths& paths, GROUPID groupId) {
    app.GroupId = groupId;
    app.TarnlinkVersion = kTarnlinkVersion;
    app.Menu = static_cast<ApplicationRecord::MENU>(config.MenuItemName);
    app.Flags = 0;
    app.AppTag = GetText(config.szAppId);
    app.Bitmap = paths.bitmap;
    app.MenuItem = GetText(config.szMenuName);
    app.MenuHelp = GetText(config.szHelpMsg);
    app.Args = GetText(config.szCommandLine);
    app.Separator = NUL_STRING;
}

// The install from the group row on. REQUIRES: a CNmDb3Setup outlives the call, so that
// every record object here is gone before it.
int Register(const ZENT_AppConfig& config, const InstallPaths& paths) {
    const CString groupTag = GetText(config.szAttributeTag);
    const CString appTag = GetText(config.szAppId);

    GroupRecord group;
    int groupFound = group.Get(groupTag);
    if (group.GetErr() != 0) {
        return Fail("Group record Get error. Try again.(1)\n");
    }
    group.GroupTag = groupTag;
    group.IntegrationDll = paths.plugin;
    if (groupFound) {
        group.Modify();
    } else if (!group.Create() && group.GetErr() == NMDB_DUPLICATE) {
        // Another installer created the group since the look-up: the tag is unique in the
        // store, so its row is the group, and this install updates it.
        group.ClearErr();
        if (group.Get(groupTag)) {
            group.GroupTag = groupTag;
            group.IntegrationDll = paths.plugin;
            group.Modify();
        } else {
            group.SetErr(NMDB_DUPLICATE);
        }
    }
    if (group.GetErr() != 0) {
        return Fail("Group record Get error. Try again.(2)\n");
    }
    const GROUPID groupId = group.GroupId;

    // An application is the pair (tag, group): the same tag may live in other groups.
    ApplicationRecord app;
    int appFound = FindApplication(app, appTag, groupId);
    if (app.GetErr() != 0) {
        return Fail("Application record Get error. Try again.(1)\n");
    }
    FillApplication(app, config, paths, groupId);
    if (appFound) {
        app.Modify();
    } else if (!app.Create() && app.GetErr() == NMDB_DUPLICATE) {
        // Another installer registered the same pair since the look-up: update its row.
        app.ClearErr();
        if (FindApplication(app, appTag, groupId)) {
            FillApplication(app, config, paths, groupId);
            app.Modify();
        } else if (app.GetErr() == 0) {
            app.SetErr(NMDB_DUPLICATE);
        }
    }
    if (app.GetErr() != 0) {
        return Fail("Application record Get error. Try again.(2)\n");
    }

    CString iniPath;
    if (!ReadConsoleIniPath(iniPath)) {
        return 1;
    }
    // The program path lives only here, in full, keyed by the application id.
    IniFile ini{iniPath};
    CString key;
    key.Format(FMT_INT, static_cast<int>(app.AppId));
    if (!ini.Write(INI_SEC_INSTLNCH, key, paths.program)) {
        return Fail("Error writing INI_SEC_INSTLNCH field of ZENTGR.INI\n");
    }

    ReplaceGroupTypes(groupId, config);
    return 0;
}

int Install(const ZENT_AppConfig& config) {
    CNmDb3Setup setup(1);
    const InstallPaths paths = JoinPaths(config);
    for (const CString* path : {&paths.program, &paths.plugin, &paths.bitmap}) {
        if (!FileOpensForReading(*path)) {
            CString text;
            text.Format("File exception for %s. Try again.\n", static_cast<const char*>(*path));
            return Fail(text);
        }
    }
    return Register(config, paths);
}

}  // namespace

extern "C" ZENT_EXPORT int ZENTAPI ZENTAppLaunchInstall(const ZENT_AppConfig* config) {
    if (config == nullptr) {
        return Fail("Bad value passed to Install. Try again.\n");
    }
    try {
        return Install(*config);
    } catch (...) {
        // The database layer raises what is not a plain status; it must not reach a
        // caller that knows only C.
        CString text;
        text.Format("Install stopped by an exception: %s\n",
                    static_cast<const char*>(instlnch::DescribeCurrentException()));
        Trace(text);
        return 1;
    }
}
