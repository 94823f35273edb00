#include "tools/zentctl/console_env.h"

#include <cstdlib>
#include <filesystem>

#include "dbstore/nmdb.h"
#include "instlnch.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"
#include "tools/zentctl/database_view.h"
#include "tools/zentctl/subtype_file.h"

namespace fs = std::filesystem;

namespace zentctl {

namespace {

// WIN.INI's entry is read with the same limit as the install and deinstall use.
constexpr DWORD kIniPathSize = 260;

std::string ConsoleIniFromWinIni() {
    char buffer[kIniPathSize] = {};
    GetProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE, "", buffer, kIniPathSize - 1);
    return buffer;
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
    std::string host = ProfileHostPath(windowsPath);
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

// Creates the host directory holding the Windows path `file`, since the profile functions
// do not create directories.
bool MakeParentDirectory(const std::string& windowsFile, std::string& error) {
    std::string host = ProfileHostPath(windowsFile);
    if (host.empty()) {
        error = windowsFile + " has no place in the prefix (its drive is not mapped)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(host).parent_path(), ec);
    if (ec) {
        error = "cannot create the directory of " + host + ": " + ec.message();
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
    const char* prefix = std::getenv("ZENT_PREFIX");
    if (prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.zent";
}

void UsePrefix(const std::string& dir) {
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    std::string value = ec ? dir : absolute.lexically_normal().string();
    // The platform reads ZENT_PREFIX afresh on every call, so this redirects all of it.
    setenv("ZENT_PREFIX", value.c_str(), 1);
}

bool FindConsole(ConsoleEnv& env, std::string& problem) {
    env.prefix = PrefixDirectory();
    std::error_code ec;
    if (!fs::is_directory(env.prefix, ec)) {
        problem = "there is no console environment at " + env.prefix +
                  (fs::exists(env.prefix, ec) ? " (it is not a directory)"
                                              : " (the directory does not exist)");
        return false;
    }
    // A prefix the platform has never used has no drive mappings; looking into it through
    // the platform would create them, so stop here.
    if (!fs::exists(fs::path(env.prefix) / "dosdevices", ec)) {
        problem = "there is no console environment at " + env.prefix +
                  " (the directory has never been prepared)";
        return false;
    }
    env.consoleIni = ConsoleIniFromWinIni();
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
    if (database.empty() || !fs::is_regular_file(database, ec)) {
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
    std::error_code ec;
    bool prefixExisted = fs::is_directory(prefix, ec);
    if (!prefixExisted && fs::exists(prefix, ec)) {
        error = "the prefix " + prefix + " exists and is not a directory";
        return InitOutcome::Failed;
    }
    ZentPrefixDir();  // creates the prefix with its drive C: and Windows directory
    if (!fs::is_directory(fs::path(prefix) / "dosdevices", ec)) {
        error = "cannot create the prefix " + prefix;
        return InitOutcome::Failed;
    }
    steps.push_back({"prefix " + prefix, !prefixExisted});

    std::string consoleIni = ConsoleIniFromWinIni();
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

    char database[kIniPathSize] = {};
    bool iniExisted = HostFileExists(consoleIni);
    GetPrivateProfileStringA(kSetupSection, kDatabasePathKey, "", database, sizeof database,
                             consoleIni.c_str());
    if (database[0] == '\0') {
        if (!MakeParentDirectory(consoleIni, error)) {
            return InitOutcome::Failed;
        }
        if (!WritePrivateProfileStringA(kSetupSection, kDatabasePathKey, kDefaultDatabasePath,
                                        consoleIni.c_str())) {
            error = "cannot write the console INI file " + consoleIni;
            return InitOutcome::Failed;
        }
        steps.push_back({"console INI file " + consoleIni, !iniExisted});
        steps.push_back({consoleIni + " [" + kSetupSection + "] " + kDatabasePathKey + "=" +
                             kDefaultDatabasePath,
                         true});
    } else {
        steps.push_back({"console INI file " + consoleIni, false});
        steps.push_back(
            {consoleIni + " [" + kSetupSection + "] " + kDatabasePathKey + "=" + database, false});
    }

    std::string databaseFile = DatabaseFile();
    bool databaseExisted = !databaseFile.empty() && fs::is_regular_file(databaseFile, ec);
    long subtypeRows = 0;
    if (!OpenDatabase(subtypeRows, error)) {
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
