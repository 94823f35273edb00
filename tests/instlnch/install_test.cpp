// ZENTAppLaunchInstall: what an install writes, and where each failure stops it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/profile.h"
#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with an empty store and
// freshly staged files.
class InstallTest : public ::testing::Test {
  protected:
    InstallEnv env_;
};

TEST_F(InstallTest, FreshInstallWritesGroupApplicationIniEntryAndGroupTypes) {
    const Outcome outcome = RunInstall(env_.Request());
    EXPECT_EQ(outcome.result, 0);
    // A successful install writes no debug text, so any trace here is a failure that the result
    // did not show.
    EXPECT_EQ(outcome.trace, "");

    const std::vector<GroupRow> groups = ReadGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_GT(groups[0].id, 0);
    EXPECT_EQ(groups[0].tag, "TESSAGRP");
    EXPECT_EQ(groups[0].dll, "C:\\APPS\\probe.dll");

    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 1u);
    const AppRow& app = apps[0];
    EXPECT_GT(app.id, 0);
    EXPECT_EQ(app.groupId, groups[0].id);
    EXPECT_EQ(app.version, 300);
    EXPECT_EQ(app.menu, ApplicationRecord::TOOLS);
    EXPECT_EQ(app.flags, 0);
    EXPECT_EQ(app.tag, "TESSAVIEW");
    EXPECT_EQ(app.bitmap, "C:\\APPS\\tool.bmp");
    EXPECT_EQ(app.menuItem, "Tessa view");
    EXPECT_EQ(app.help, "Opens the Tessa view");
    EXPECT_EQ(app.args, "-view 1");
    EXPECT_EQ(app.separator, "");

    EXPECT_EQ(env_.IniEntry(app.id), "C:\\APPS\\tool.exe");
    // The request names SERVER without a subtype. That is stored as the single row (1, 0), not as
    // one row for each Server line of kSubtypes, (1, 1) and (1, 2).
    EXPECT_EQ(ReadGroupTypes(groups[0].id), (std::vector<std::pair<int, int>>{{1, 0}}));
}

// The application tag and the group tag stay as they were, and they are what finds the existing
// rows. Everything else changes, so the test shows which columns are updated in place under the
// old ids.
TEST_F(InstallTest, SecondInstallKeepsIdsAndRewritesTheRest) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    const GroupRow group = ReadGroups().at(0);
    const AppRow app = ReadApps().at(0);

    ZENT_AppConfig changed = env_.Request();
    zent_text::PutFixed(changed.szMenuName, "Renamed");
    zent_text::PutFixed(changed.szCommandLine, "-other");
    // NODE.KORVEX is (2, 1) in kSubtypes, and PRINTER alone covers its whole type as (3, 0). The
    // table spells them "Node" and "printer", so this also shows that case does not matter.
    zent_text::PutFixed(changed.szObjectToLaunchFor, "NODE.KORVEX,PRINTER");
    zent_text::PutFixed(changed.szAppPath, "C:\\NEW");
    changed.MenuItemName = ApplicationRecord::ACTIONS;
    for (const char* file : {"C:\\NEW\\tool.exe", "C:\\NEW\\probe.dll", "C:\\NEW\\tool.bmp"}) {
        env_.StageFile(file);
    }
    const Outcome outcome = RunInstall(changed);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.trace, "");

    const std::vector<GroupRow> groups = ReadGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, group.id);
    EXPECT_EQ(groups[0].dll, "C:\\NEW\\probe.dll");
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].id, app.id);
    EXPECT_EQ(apps[0].menuItem, "Renamed");
    EXPECT_EQ(apps[0].args, "-other");
    EXPECT_EQ(apps[0].bitmap, "C:\\NEW\\tool.bmp");
    EXPECT_EQ(apps[0].menu, ApplicationRecord::ACTIONS);
    EXPECT_EQ(env_.IniEntry(app.id), "C:\\NEW\\tool.exe");
    // The old SERVER row is gone; the new kinds come in table order.
    EXPECT_EQ(ReadGroupTypes(group.id), (std::vector<std::pair<int, int>>{{2, 1}, {3, 0}}));
}

// An application is identified by its tag together with its group. The third install repeats the
// first request after the second has added a row with the same tag, so a lookup by tag alone could
// pick the wrong row or add another.
TEST_F(InstallTest, SameApplicationTagInTwoGroupsIsTwoApplications) {
    ZENT_AppConfig first = env_.Request();
    ZENT_AppConfig second = env_.Request();
    zent_text::PutFixed(second.szAttributeTag, "OTHERGRP");
    ASSERT_EQ(RunInstall(first).result, 0);
    ASSERT_EQ(RunInstall(second).result, 0);
    ASSERT_EQ(RunInstall(first).result, 0);

    const std::vector<GroupRow> groups = ReadGroups();
    ASSERT_EQ(groups.size(), 2u);
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].groupId, groups[0].id);
    EXPECT_EQ(apps[1].groupId, groups[1].id);
    EXPECT_EQ(apps[0].tag, apps[1].tag);
    EXPECT_TRUE(env_.IniEntry(apps[0].id).has_value());
    EXPECT_TRUE(env_.IniEntry(apps[1].id).has_value());
}

TEST_F(InstallTest, DirectoryIsJoinedWithExactlyOneBackslash) {
    struct Case {
        const char* dir;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"C:\\APPS", "tool.exe", "C:\\APPS\\tool.exe"},
        {"C:\\APPS\\", "tool.exe", "C:\\APPS\\tool.exe"},
        {"", "C:\\APPS\\tool.exe", "C:\\APPS\\tool.exe"},
    };
    // The cases share one environment. The first creates the rows and the later ones update them,
    // so at(0) is the same row each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        ZENT_AppConfig config = env_.Request();
        zent_text::PutFixed(config.szAppPath, c.dir);
        zent_text::PutFixed(config.szAppName, c.name);
        // Without a directory each name is used as it stands, so the plug-in and bitmap also need
        // full paths or they would not open.
        if (c.dir[0] == '\0') {
            zent_text::PutFixed(config.szDllName, "C:\\APPS\\probe.dll");
            zent_text::PutFixed(config.szBitmapFile, "C:\\APPS\\tool.bmp");
        }
        ASSERT_EQ(RunInstall(config).result, 0);
        const AppRow app = ReadApps().at(0);
        EXPECT_EQ(env_.IniEntry(app.id), c.joined);
        EXPECT_EQ(app.bitmap, "C:\\APPS\\tool.bmp");
        EXPECT_EQ(ReadGroups().at(0).dll, "C:\\APPS\\probe.dll");
    }
}

// The files are checked in the order program, plug-in, bitmap, and the first failure ends the
// install. The second case shows it: both nosuch.dll and nosuch.bmp are missing, but only the
// plug-in is reported. As a refused install writes no rows, all the cases can share one
// environment.
TEST_F(InstallTest, FileThatDoesNotOpenStopsBeforeAnythingIsWritten) {
    struct Case {
        const char* dir;
        const char* program;
        const char* plugin;
        const char* bitmap;
        const char* trace;
    };
    const Case cases[] = {
        {"C:\\APPS", "nosuch.exe", "probe.dll", "tool.bmp",
         "File exception for C:\\APPS\\nosuch.exe. Try again.\n"},
        {"C:\\APPS", "tool.exe", "nosuch.dll", "nosuch.bmp",
         "File exception for C:\\APPS\\nosuch.dll. Try again.\n"},
        {"C:\\APPS\\", "tool.exe", "probe.dll", "nosuch.bmp",
         "File exception for C:\\APPS\\nosuch.bmp. Try again.\n"},
        // No directory and no bitmap: the empty path is the one that fails.
        {"", "C:\\APPS\\tool.exe", "C:\\APPS\\probe.dll", "", "File exception for . Try again.\n"},
        // A directory is not a file the console can use.
        {"C:\\", "APPS\\tool.exe", "APPS\\probe.dll", "APPS",
         "File exception for C:\\APPS. Try again.\n"},
        {"D:\\NODRIVE", "tool.exe", "probe.dll", "tool.bmp",
         "File exception for D:\\NODRIVE\\tool.exe. Try again.\n"},
        // A FIFO nobody writes to, as program, plug-in or bitmap: refused at once.
        {"C:\\APPS", "fifo", "probe.dll", "tool.bmp",
         "File exception for C:\\APPS\\fifo. Try again.\n"},
        {"C:\\APPS", "tool.exe", "fifo", "tool.bmp",
         "File exception for C:\\APPS\\fifo. Try again.\n"},
        {"C:\\APPS", "tool.exe", "probe.dll", "fifo",
         "File exception for C:\\APPS\\fifo. Try again.\n"},
    };
    // A plain blocking open of a FIFO for reading waits until a writer appears, so an install that
    // opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(env_.HostPath("C:\\APPS\\fifo").c_str(), 0644), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        ZENT_AppConfig config = env_.Request();
        zent_text::PutFixed(config.szAppPath, c.dir);
        zent_text::PutFixed(config.szAppName, c.program);
        zent_text::PutFixed(config.szDllName, c.plugin);
        zent_text::PutFixed(config.szBitmapFile, c.bitmap);
        const Outcome outcome = RunInstall(config);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.trace, c.trace);
        EXPECT_TRUE(ReadGroups().empty());
        EXPECT_TRUE(ReadApps().empty());
    }
}

TEST_F(InstallTest, LongPathsAreStoredCutButWrittenInFull) {
    // A directory of 120 characters: every joined path is longer than 128.
    const std::string dir = "C:\\" + std::string(116, 'd') + "\\";
    // The prefix "C:\" is 3 characters, the name 116 and the last backslash 1. With the 16
    // characters of program-file.exe the joined path has 136.
    ASSERT_EQ(dir.size(), 120u);
    ZENT_AppConfig config = env_.Request();
    zent_text::PutFixed(config.szAppPath, dir);
    zent_text::PutFixed(config.szAppName, "program-file.exe");
    zent_text::PutFixed(config.szDllName, "probe-plugin.dll");
    zent_text::PutFixed(config.szBitmapFile, "menu-bitmap.bmp");
    for (const char* name : {"program-file.exe", "probe-plugin.dll", "menu-bitmap.bmp"}) {
        env_.StageFile(dir + name);
    }
    const Outcome outcome = RunInstall(config);
    ASSERT_EQ(outcome.result, 0) << outcome.trace;
    // Of the plug-in name only the first 8 characters, "probe-pl", fit after the directory's 120.
    // Cutting is not an error, as the install still returns 0.
    EXPECT_EQ(ReadGroups().at(0).dll, (dir + "probe-plugin.dll").substr(0, 128));
    const AppRow app = ReadApps().at(0);
    EXPECT_EQ(app.bitmap, (dir + "menu-bitmap.bmp").substr(0, 128));
    // The INI entry has no such limit and must keep all 136 characters, since a cut path would no
    // longer name the program.
    EXPECT_EQ(env_.IniEntry(app.id), dir + "program-file.exe");
}

TEST_F(InstallTest, GroupTableThatCannotBeSetUpStopsAtTheGroupLookup) {
    // The database directory's name is taken by a file.
    WritePrivateProfileStringA("Setup", "Database Path", ".\\BLOCKED", kIniFile);
    env_.StageFile("C:\\ZENT\\BLOCKED");
    // The fixture has already used the database at its usual place. Without the reset the install
    // could go on with that connection and never meet the blocked path.
    dbstore::ResetDefaultConnection();
    const Outcome outcome = RunInstall(env_.Request());
    EXPECT_EQ(outcome.result, 1);
    // The number in the text tells the steps apart: (1) is the lookup, while a failed create gives
    // (2), as in FailedCreateStopsWithItsRecordsText.
    EXPECT_EQ(outcome.trace, "Group record Get error. Try again.(1)\n");
    // The blocking file must not have been replaced by a directory.
    EXPECT_TRUE(fs::is_regular_file(env_.HostPath("C:\\ZENT\\BLOCKED")));
}

// Moves a table's id sequence to the end of the 32-bit range: the next create fails.
void ExhaustIds(const char* table) {
    // The store's own connection is dropped first, so that it is not open while a second one edits
    // the sequence.
    dbstore::ResetDefaultConnection();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbstore::DefaultDatabaseFile().c_str(), &db), SQLITE_OK);
    // SQLite adds a table's sequence row only at its first insert, so an UPDATE could match
    // nothing on a new database. Deleting and inserting works either way. The next id would be
    // 2147483648, one past the largest signed 32-bit value.
    const std::string sql = std::string("DELETE FROM sqlite_sequence WHERE name = '") + table +
                            "'; INSERT INTO sqlite_sequence (name, seq) VALUES ('" + table +
                            "', 2147483647);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each case needs an environment of its own, because the second leaves a group row behind and an
// exhausted sequence would carry over. That is why this is a plain TEST and not part of the
// fixture.
TEST(InstallCreateFailureTest, FailedCreateStopsWithItsRecordsText) {
    struct Case {
        const char* table;
        const char* trace;
        std::size_t groupsLeft;
    };
    // The group is created before the application. A failed group create therefore leaves no
    // groups, while a failed application create leaves the one group already written, with no
    // rollback.
    const Case cases[] = {
        {"application_group", "Group record Get error. Try again.(2)\n", 0},
        {"application", "Application record Get error. Try again.(2)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        InstallEnv env;
        ExhaustIds(c.table);
        const Outcome outcome = RunInstall(env.Request());
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.trace, c.trace);
        EXPECT_EQ(ReadGroups().size(), c.groupsLeft);
        EXPECT_TRUE(ReadApps().empty());
        EXPECT_FALSE(env.IniEntry(1).has_value());
    }
}

// The INI entry is written after both rows and before the group types. A failure there keeps the
// rows, which are not undone, and leaves the group without types.
TEST_F(InstallTest, IniWriteFailureLeavesGroupAndApplicationRows) {
    // The console INI name is taken by a directory: the database still has its place
    // beside it, but the entry cannot be written.
    fs::create_directories(env_.HostPath(kIniFile));
    const Outcome outcome = RunInstall(env_.Request());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.trace, "Error writing INI_SEC_INSTLNCH field of ZENTGR.INI\n");
    ASSERT_EQ(ReadGroups().size(), 1u);
    ASSERT_EQ(ReadApps().size(), 1u);
    EXPECT_TRUE(ReadGroupTypes(ReadGroups()[0].id).empty());
}

TEST_F(InstallTest, NoConsoleIniInWinIniGivesOneWithoutTrace) {
    // The database connection is already open, so only the INI step can miss the entry.
    CNmDb3Setup keepOpen(1);
    { GroupRecord warm; }
    env_.SetWinIniEntry("");
    // Both rows are written through the open connection before the INI step fails. The result is 1
    // as for other failures, so only the empty trace sets this case apart.
    const Outcome outcome = RunInstall(env_.Request());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.trace, "");
    // The entry is put back before the store is read, since a connection opened from here on would
    // need it to find the database.
    env_.SetWinIniEntry(kIniFile);
    ASSERT_EQ(ReadGroups().size(), 1u);
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_FALSE(env_.IniEntry(apps[0].id).has_value());
    EXPECT_TRUE(ReadGroupTypes(ReadGroups()[0].id).empty());
}

}  // namespace
