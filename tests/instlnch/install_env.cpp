/*
 * Builds the throwaway machine an install test runs on, runs an install or deinstall with its
 * debug text captured, and reads back what was written. The steps depend on order: WIN.INI must
 * name the console INI file before the database is created, because the database is found through
 * that file. The default database connection is shared by the whole process, so it is reset when
 * an environment starts and when it ends. The readers list rows in id order and turn a read error
 * into a test failure.
 */
#include "tests/instlnch/install_env.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/win32/debug.h"
#include "platform/win32/path.h"
#include "platform/win32/profile.h"
#include "tests/support/install/install_request.h"

namespace instlnch_test {

namespace fs = std::filesystem;

InstallEnv::InstallEnv() {
    dbstore::ResetDefaultConnection();
    fs::create_directories(HostPath("C:\\ZENT"));
    SetWinIniEntry(kIniFile);
    dbstore::CreateDefaultDatabase();
    dbstore::LoadSubtypes(kSubtypes, true);
    for (const char* file : {"C:\\APPS\\tool.exe", "C:\\APPS\\probe.dll", "C:\\APPS\\tool.bmp"}) {
        StageFile(file);
    }
}

// The body runs before prefix_ is destroyed, so the connection is dropped while its directory
// still exists.
InstallEnv::~InstallEnv() {
    dbstore::ResetDefaultConnection();
}

std::string InstallEnv::HostPath(const std::string& windowsPath) const {
    return ZentHostPath(windowsPath.c_str());
}

void InstallEnv::StageFile(const std::string& windowsPath) const {
    fs::path host = HostPath(windowsPath);
    fs::create_directories(host.parent_path());
    // The unnamed stream closes at the end of the statement, so the content is written before an
    // install opens the file.
    std::ofstream(host) << "staged\n";
}

void InstallEnv::RemoveFile(const std::string& windowsPath) const {
    // A file that is already missing is not an error here.
    fs::remove(HostPath(windowsPath));
}

void InstallEnv::SetWinIniEntry(const std::string& value) const {
    // A null value deletes the key, while an empty string would leave it present with no text.
    WriteProfileStringA(WININI_SEC_TARNLINK, WININI_ENT_INIFILE,
                        value.empty() ? nullptr : value.c_str());
}

ZENT_AppConfig InstallEnv::Request() const {
    return zent_test::AppConfigOf({
        {"AppId", "TESSAVIEW"},
        {"AttributeTag", "TESSAGRP"},
        {"AppName", "tool.exe"},
        {"AppPath", "C:\\APPS"},
        {"CommandLine", "-view 1"},
        {"ObjectToLaunchFor", "SERVER"},
        {"DllName", "probe.dll"},
        {"MenuItem", "TOOLS"},
        {"MenuName", "Tessa view"},
        {"BitmapFile", "tool.bmp"},
        {"HelpMsg", "Opens the Tessa view"},
    });
}

std::optional<std::string> InstallEnv::IniEntry(LONG appId) const {
    const std::string key = std::to_string(appId);
    std::vector<char> value(4096);
    const char* missing = "<missing>";
    GetPrivateProfileStringA(INI_SEC_INSTLNCH, key.c_str(), missing, value.data(),
                             static_cast<DWORD>(value.size()), kIniFile);
    // The default text tells a missing key from an empty one: an entry with no text comes back as
    // "", not as nullopt.
    if (std::string(value.data()) == missing) {
        return std::nullopt;
    }
    return std::string(value.data());
}

Outcome RunInstall(const ZENT_AppConfig& config) {
    ZentDebugCaptureBegin();
    int result = ZENTAppLaunchInstall(&config);
    return {result, ZentDebugCaptureEnd()};
}

Outcome RunDeinstall(const char* groupTag) {
    ZentDebugCaptureBegin();
    int result = ZENTAppLaunchDeInstall(groupTag);
    return {result, ZentDebugCaptureEnd()};
}

std::vector<GroupRow> ReadGroups() {
    CNmDb3Setup setup(1);
    GroupRecord group;
    std::vector<GroupRow> rows;
    group.IteratorReset(GroupRecord::SORT_BY_GROUPID);
    while (group.IteratorGet()) {
        rows.push_back(
            {group.GroupId, std::string(group.GroupTag), std::string(group.IntegrationDll)});
    }
    // The loop also ends when a read fails, so without this check a broken table would look like a
    // short one.
    EXPECT_EQ(group.GetErr(), 0);
    return rows;
}

std::vector<AppRow> ReadApps() {
    CNmDb3Setup setup(1);
    ApplicationRecord app;
    std::vector<AppRow> rows;
    app.IteratorReset(ApplicationRecord::SORT_BY_APPID);
    while (app.IteratorGet()) {
        rows.push_back({app.AppId, app.GroupId, app.TarnlinkVersion, app.Menu, app.Flags,
                        std::string(app.AppTag), std::string(app.Bitmap), std::string(app.MenuItem),
                        std::string(app.MenuHelp), std::string(app.Args),
                        std::string(app.Separator)});
    }
    EXPECT_EQ(app.GetErr(), 0);
    return rows;
}

std::optional<GroupRow> FindGroup(const std::string& tag) {
    // The match is exact, including case, and the lowest id wins.
    for (const GroupRow& row : ReadGroups()) {
        if (row.tag == tag) {
            return row;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<int, int>> ReadGroupTypes(LONG groupId) {
    CNmDb3Setup setup(1);
    GroupTypeRecord groupType;
    std::vector<std::pair<int, int>> rows;
    groupType.IteratorReset(GROUPID(groupId), GroupTypeRecord::SORT_BY_GROUPID);
    while (groupType.IteratorGet()) {
        rows.emplace_back(static_cast<SHORT>(groupType.Type),
                          static_cast<SHORT>(groupType.Subtype));
    }
    EXPECT_EQ(groupType.GetErr(), 0);
    return rows;
}

}  // namespace instlnch_test
