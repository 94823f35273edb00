// A small Windows machine for the install and deinstall tests, in a temporary prefix.
//
// The console INI file is C:\ZENT\ZENTGR.INI, named in WIN.INI; the database lives in
// C:\ZENT\DATABASE beside it. The subtype table holds kSubtypes, and the three files of
// the default request (C:\APPS\tool.exe, probe.dll, tool.bmp) exist.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbstore/nmdb.h"
#include "instlnch.h"
#include "platform/win32/fixed_text.h"
#include "tests/support/temp_prefix.h"

namespace instlnch_test {

inline constexpr char kIniFile[] = "C:\\ZENT\\ZENTGR.INI";

// The object subtypes of the test console, in (type, subtype) order. SERVER's first row is
// GENERIC, so SERVER.KORVEX is still free after a whole SERVER token; HUB's first row is
// KORVEX, so a whole HUB token consumes it.
inline const std::vector<dbstore::SubtypeRow> kSubtypes = {
    {1, 1, "Server", "Generic"}, {1, 2, "Server", "Korvex"}, {2, 1, "Node", "Korvex"},
    {2, 2, "Node", "Plain"},     {3, 5, "printer", "laser"}, {4, 1, "Hub", "Korvex"},
    {4, 2, "Hub", "Other"},
};

class InstallEnv {
  public:
    InstallEnv();
    ~InstallEnv();
    InstallEnv(const InstallEnv&) = delete;
    InstallEnv& operator=(const InstallEnv&) = delete;

    std::string HostPath(const std::string& windowsPath) const;
    // Creates the file (and its directories) with a little content.
    void StageFile(const std::string& windowsPath) const;
    void RemoveFile(const std::string& windowsPath) const;
    // Sets WIN.INI's console INI entry; an empty value removes it.
    void SetWinIniEntry(const std::string& value) const;

    // The default request: application TESSAVIEW in group TESSAGRP, files in C:\APPS.
    ZENT_AppConfig Request() const;

    // The console INI value of an application id in "Third Party Applications", read in
    // full; nullopt when the key is missing.
    std::optional<std::string> IniEntry(LONG appId) const;

  private:
    zent_test::TempPrefix prefix_;
};

struct Outcome {
    int result;
    std::string trace;
};
Outcome RunInstall(const ZENT_AppConfig& config);
Outcome RunDeinstall(const char* groupTag);

// What the store holds, read through the record classes.
struct GroupRow {
    LONG id;
    std::string tag;
    std::string dll;
};
struct AppRow {
    LONG id;
    LONG groupId;
    SHORT version;
    LONG menu;
    LONG flags;
    std::string tag;
    std::string bitmap;
    std::string menuItem;
    std::string help;
    std::string args;
    std::string separator;
};
std::vector<GroupRow> ReadGroups();
std::vector<AppRow> ReadApps();
std::optional<GroupRow> FindGroup(const std::string& tag);
// The (type, subtype) pairs of a group, in the table's order.
std::vector<std::pair<int, int>> ReadGroupTypes(LONG groupId);

}  // namespace instlnch_test
