// A console whose WIN.INI names no console INI file has no database either: install and
// deinstall stop at their first database step, with that step's text, and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/profile.h"
#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;
namespace fs = std::filesystem;

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ConsoleNotFoundTest, InstallAndDeinstallStopAtTheGroupLookup) {
    InstallEnv env;
    ASSERT_EQ(RunInstall(env.Request()).result, 0);
    const std::string iniBefore = ReadHostFile(env.HostPath(kIniFile));
    const auto dbBefore = fs::last_write_time(dbstore::DefaultDatabaseFile());

    // The console can no longer be found, and no connection is open.
    dbstore::ResetDefaultConnection();
    env.SetWinIniEntry("");

    const Outcome install = RunInstall(env.Request());
    EXPECT_EQ(install.result, 1);
    EXPECT_EQ(install.trace, "Group record Get error. Try again.(1)\n");
    const Outcome deinstall = RunDeinstall("TESSAGRP");
    EXPECT_EQ(deinstall.result, 1);
    EXPECT_EQ(deinstall.trace, "Group record Get error. Try again.\n");

    // Nothing was written anywhere: the registration is whole once the console is found.
    env.SetWinIniEntry(kIniFile);
    EXPECT_EQ(ReadHostFile(env.HostPath(kIniFile)), iniBefore);
    EXPECT_EQ(fs::last_write_time(dbstore::DefaultDatabaseFile()), dbBefore);
    ASSERT_EQ(ReadGroups().size(), 1u);
    ASSERT_EQ(ReadApps().size(), 1u);
    EXPECT_TRUE(env.IniEntry(ReadApps()[0].id).has_value());
}

TEST(ConsoleNotFoundTest, ConsoleIniPathLongerThanTheLimitIsNeverCut) {
    InstallEnv env;
    // 259 characters: one more than the console's limit. Cut, it would name ZENTGR.IN.
    const std::string longIni = "C:\\" + std::string(245, 'd') + "\\ZENTGR.INI";
    ASSERT_EQ(longIni.size(), 259u);
    fs::create_directories(fs::path(env.HostPath("C:\\" + std::string(245, 'd'))));
    env.SetWinIniEntry(longIni);
    dbstore::ResetDefaultConnection();

    const Outcome install = RunInstall(env.Request());
    EXPECT_EQ(install.result, 1);
    EXPECT_EQ(install.trace, "Group record Get error. Try again.(1)\n");
    const Outcome deinstall = RunDeinstall("TESSAGRP");
    EXPECT_EQ(deinstall.result, 1);
    EXPECT_EQ(deinstall.trace, "Group record Get error. Try again.\n");
    for (const auto& entry : fs::directory_iterator(env.HostPath("C:\\" + std::string(245, 'd')))) {
        ADD_FAILURE() << "written: " << entry.path();
    }
}

}  // namespace
