#include "tools/zentctl/console_env.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "dbstore/nmdb.h"
#include "include/zent/console_ini.h"
#include "instlnch.h"
#include "platform/win32/host_files.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/subtype_file.h"

namespace zentctl {

namespace {

// The files SQLite keeps beside a database while it writes: a rollback journal, or the
// write-ahead log and its index.
constexpr const char* kDatabaseCompanions[] = {"-journal", "-wal", "-shm"};

// The database file and its companions that do not exist now.
std::vector<std::string> MissingDatabaseFiles(const std::string& database) {
    std::vector<std::string> missing;
    for (const std::string& name :
         {database, database + kDatabaseCompanions[0], database + kDatabaseCompanions[1],
          database + kDatabaseCompanions[2]}) {
        if (ZentLookAtHostPath(name).kind == ZentHostKind::kMissing) {
            missing.push_back(name);
        }
    }
    return missing;
}

// Removes those of `created` that exist now; false when one could not be removed.
bool RemoveCreatedFiles(const std::vector<std::string>& created) {
    bool removed = true;
    for (const std::string& name : created) {
        std::error_code failure;
        std::filesystem::remove(name, failure);
        removed = removed && !failure;
    }
    return removed;
}

// Profile values are read with room to spare, so that a path longer than the console's
// limit is refused instead of being cut to the name of another file.
constexpr DWORD kReadSize = 4 * MAX_PATH;

// A path-valued setting, or "" with `error` set when it is longer than the limit that the
// install, the deinstall and the database use.
std::string ReadPathSetting(const char* section, const char* key, const char* file,
                            const std::string& what, std::string& error) {
    char buffer[kReadSize] = {};
    const DWORD length = file == nullptr
                             ? GetProfileStringA(section, key, "", buffer, kReadSize)
                             : GetPrivateProfileStringA(section, key, "", buffer, kReadSize, file);
    if (length > dbstore::kConsolePathMax) {
        error = what + " is " + std::to_string(length) + " characters long; at most " +
                std::to_string(dbstore::kConsolePathMax) + " are accepted";
        return "";
    }
    return buffer;
}

std::string ConsoleIniFromWinIni(std::string& error) {
    return ReadPathSetting(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, nullptr,
                           "the console INI path in WIN.INI", error);
}

// A settings file that is there but cannot be read: taking it for missing would write a
// second set of settings that hides the first.
bool Unreadable(const std::string& hostPath, std::string& error) {
    const ZentHostKind kind = ZentLookAtHostPath(hostPath).kind;
    if (kind == ZentHostKind::kMissing) {
        return false;
    }
    if (kind != ZentHostKind::kFile) {
        error = hostPath + " is not a regular file";
        return true;
    }
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        error = hostPath + " exists but cannot be read";
        return true;
    }
    return false;
}

// The host path of a profile file as the profile functions find it: a bare file name
// lives in the Windows directory.
std::string ProfileHostPath(const std::string& windowsPath) {
    if (windowsPath.find_first_of("\\/:") == std::string::npos) {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, sizeof windows);
        return ZentHostPath((std::string(windows) + "\\" + windowsPath).c_str());
    }
    return ZentHostPath(windowsPath.c_str());
}

bool HostFileExists(const std::string& windowsPath) {
    return ZentLookAtHostPath(ProfileHostPath(windowsPath)).kind == ZentHostKind::kFile;
}

// Creates the host directory holding the Windows path `file`, since the profile functions
// do not create directories.
bool MakeParentDirectory(const std::string& windowsFile, std::string& error) {
    std::string host = ProfileHostPath(windowsFile);
    if (host.empty()) {
        error = windowsFile + " has no place in the prefix (its drive is not mapped)";
        return false;
    }
    std::string why;
    if (!ZentCreateHostDirectories(ZentHostParent(host), &why)) {
        error = "cannot create the directory of " + host + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

std::string DatabaseFile() {
    try {
        return dbstore::DefaultDatabaseFile();
    } catch (const std::exception&) {
        return "";
    }
}

std::string PrefixDirectory() {
    return ZentPrefixPath();
}

void UsePrefix(const std::string& dir) {
    ZentUsePrefix(dir);
}

bool FindConsole(ConsoleEnv& env, std::string& problem) {
    env.prefix = PrefixDirectory();
    const ZentHostKind prefixKind = ZentLookAtHostPath(env.prefix).kind;
    if (prefixKind != ZentHostKind::kDirectory) {
        problem = "there is no console environment at " + env.prefix +
                  (prefixKind != ZentHostKind::kMissing ? " (it is not a directory)"
                                                        : " (the directory does not exist)");
        return false;
    }
    // A prefix the platform has never used has no drive mappings; looking into it through
    // the platform would create them, so stop here.
    if (ZentPrefixDriveMap(env.prefix) == ZentHostKind::kMissing) {
        problem = "there is no console environment at " + env.prefix +
                  " (the directory has never been prepared)";
        return false;
    }
    std::string tooLong;
    env.consoleIni = ConsoleIniFromWinIni(tooLong);
    if (!tooLong.empty()) {
        problem = tooLong;
        return false;
    }
    if (env.consoleIni.empty()) {
        problem = "the console environment at " + env.prefix +
                  " is not prepared: WIN.INI names no console INI file";
        return false;
    }
    if (!HostFileExists(env.consoleIni)) {
        problem = "the console INI file " + env.consoleIni + " named in WIN.INI does not exist";
        return false;
    }
    std::string database = DatabaseFile();
    if (ZentLookAtHostPath(database).kind != ZentHostKind::kFile) {
        problem = "the console database " + (database.empty() ? env.consoleIni : database) +
                  " does not exist";
        return false;
    }
    return true;
}

InitOutcome InitConsole(const std::string& subtypeFile, std::vector<InitStep>& steps,
                        std::string& error) {
    steps.clear();
    std::string prefix = PrefixDirectory();
    const ZentHostKind prefixKind = ZentLookAtHostPath(prefix).kind;
    const bool prefixExisted = prefixKind == ZentHostKind::kDirectory;
    if (!prefixExisted && prefixKind != ZentHostKind::kMissing) {
        error = "the prefix " + prefix + " exists and is not a directory";
        return InitOutcome::Failed;
    }
    ZentPrefixDir();  // creates the prefix with its drive C: and Windows directory
    if (ZentPrefixDriveMap(prefix) != ZentHostKind::kDirectory) {
        error = "cannot create the prefix " + prefix;
        return InitOutcome::Failed;
    }
    steps.push_back({"prefix " + prefix, !prefixExisted});

    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    if (Unreadable(ProfileHostPath(std::string(windows) + "\\WIN.INI"), error)) {
        error = "WIN.INI cannot be read (" + error + "); nothing was changed";
        return InitOutcome::Failed;
    }
    std::string consoleIni = ConsoleIniFromWinIni(error);
    if (!error.empty()) {
        error += "; nothing was changed";
        return InitOutcome::Failed;
    }
    if (consoleIni.empty()) {
        consoleIni = kDefaultConsoleIni;
        if (!WriteProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, consoleIni.c_str())) {
            error = "cannot write WIN.INI";
            return InitOutcome::Failed;
        }
        steps.push_back({"WIN.INI [" + std::string(WININI_SEC_TARNLINK) + "] " +
                             WININI_ENT_INIFILE + "=" + consoleIni,
                         true});
    } else {
        steps.push_back({"WIN.INI [" + std::string(WININI_SEC_TARNLINK) + "] " +
                             WININI_ENT_INIFILE + "=" + consoleIni,
                         false});
    }

    if (Unreadable(ProfileHostPath(consoleIni), error)) {
        error = "the console INI file " + consoleIni + " cannot be read (" + error +
                "); it was left as it is";
        return InitOutcome::Failed;
    }
    bool iniExisted = HostFileExists(consoleIni);
    const std::string database = ReadPathSetting(
        INI_SEC_SETUP, INI_ENT_DATABASE_PATH, consoleIni.c_str(),
        "the \"" + std::string(INI_ENT_DATABASE_PATH) + "\" in " + consoleIni, error);
    if (!error.empty()) {
        error += "; it was left as it is";
        return InitOutcome::Failed;
    }
    if (database.empty()) {
        if (!MakeParentDirectory(consoleIni, error)) {
            return InitOutcome::Failed;
        }
        if (!WritePrivateProfileStringA(INI_SEC_SETUP, INI_ENT_DATABASE_PATH, kDefaultDatabasePath,
                                        consoleIni.c_str())) {
            error = "cannot write the console INI file " + consoleIni;
            return InitOutcome::Failed;
        }
        steps.push_back({"console INI file " + consoleIni, !iniExisted});
        steps.push_back({consoleIni + " [" + INI_SEC_SETUP + "] " + INI_ENT_DATABASE_PATH + "=" +
                             kDefaultDatabasePath,
                         true});
    } else {
        steps.push_back({"console INI file " + consoleIni, false});
        steps.push_back(
            {consoleIni + " [" + INI_SEC_SETUP + "] " + INI_ENT_DATABASE_PATH + "=" + database,
             false});
    }

    std::string databaseFile = DatabaseFile();
    bool databaseExisted = ZentLookAtHostPath(databaseFile).kind != ZentHostKind::kMissing;
    if (!databaseExisted) {
        // Entries of applications registered before: a fresh database would hand their
        // ids out again and the new applications would take over their entries.
        const std::size_t entries = IniApplicationKeys(consoleIni).size();
        if (entries > 0) {
            error = "the console INI file " + consoleIni + " holds " + std::to_string(entries) +
                    " application entr" + (entries == 1 ? "y" : "ies") + " in [" +
                    INI_SEC_INSTLNCH + "] but there is no database at " +
                    (databaseFile.empty() ? std::string("its database path") : databaseFile) +
                    "; restore that database (or remove the entries) first, a new one would "
                    "give their ids to other applications";
            return InitOutcome::Failed;
        }
    }
    // What this run creates of the database, so that a creation that fails half-way (a full
    // disk) can be taken back: an empty or schema-less file left behind would be refused by
    // every later init as not a console database.
    const std::vector<std::string> created =
        databaseFile.empty() ? std::vector<std::string>{} : MissingDatabaseFiles(databaseFile);
    long subtypeRows = 0;
    if (!OpenDatabase(subtypeRows, error)) {
        if (!databaseExisted && !databaseFile.empty()) {
            error += RemoveCreatedFiles(created)
                         ? "; the database " + databaseFile +
                               " this run created was removed; run init again"
                         : "; the database " + databaseFile +
                               " this run created could not be removed: remove it and run init "
                               "again";
        }
        return InitOutcome::Failed;
    }
    steps.push_back({"database " + DatabaseFile(), !databaseExisted});
    if (subtypeRows > 0) {
        steps.push_back({"object-subtype table (" + std::to_string(subtypeRows) + " rows)", false});
        return InitOutcome::Ready;
    }
    long loaded = 0;
    switch (LoadSubtypeFile(subtypeFile, loaded, error)) {
        case LoadOutcome::Loaded:
            break;
        case LoadOutcome::BadFile:
            return InitOutcome::BadSubtypeFile;
        case LoadOutcome::DatabaseFailed:
            return InitOutcome::Failed;
    }
    steps.push_back(
        {"object-subtype table (" + std::to_string(loaded) + " rows from " + subtypeFile + ")",
         true});
    return InitOutcome::Ready;
}

}  // namespace zentctl
