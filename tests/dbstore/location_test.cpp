// Where the default database lives, and how long its connection stays open.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win32/profile.h"
#include "tests/dbstore/db_fixture.h"
#include "tests/support/status_matchers.h"

namespace dbstore_test {
namespace {

using zent_test::NmdbIs;

class LocationTest : public DbTest {};

TEST_F(LocationTest, DatabaseDirectoryFollowsTheConsoleIni) {
    const std::string linked = prefix_.MakeDir("elsewhere");
    prefix_.LinkDrive('d', linked);
    struct Case {
        const char* name;
        const char* iniContent;
        std::string expectedFile;  // relative to the prefix root
    };
    const Case cases[] = {
        {"default beside the INI file", "[Setup]\r\n", "drive_c/ZENT/DATABASE/zentdb.sqlite3"},
        {"relative path", "[Setup]\r\nDatabase Path=db\\main\r\n",
         "drive_c/ZENT/db/main/zentdb.sqlite3"},
        {"dot-relative path", "[Setup]\r\nDatabase Path=.\\data\r\n",
         "drive_c/ZENT/data/zentdb.sqlite3"},
        {"absolute on another drive", "[Setup]\r\nDatabase Path=D:\\consoledb\r\n",
         "elsewhere/consoledb/zentdb.sqlite3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefix_.SetConsoleIni(kConsoleIni, c.iniContent);
        dbstore::ResetDefaultConnection();
        dbstore::CreateDefaultDatabase();
        CNmDb2ApplicationGroup groups;
        ASSERT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OK)) << groups.GetLastErrorText();
        EXPECT_TRUE(prefix_.Exists(c.expectedFile)) << dbstore::DefaultDatabaseFile();
        // The drive mapping goes through links: compare the files, not the spellings.
        EXPECT_TRUE(std::filesystem::equivalent(dbstore::DefaultDatabaseFile(),
                                                prefix_.Path(c.expectedFile)));
    }
}

TEST_F(LocationTest, MissingWinIniEntryIsAnExceptionAndAnOpenFailure) {
    WriteProfileStringA("Tarnlink user info", "INI file", nullptr);
    try {
        dbstore::DefaultDatabaseFile();
        FAIL() << "no exception";
    } catch (const dbstore::DbError& error) {
        EXPECT_EQ(error.sqliteCode(), 0);
        EXPECT_NE(std::string(error.what()).find("Tarnlink user info"), std::string::npos)
            << error.what();
    }

    CNmDb3Setup setup(1);
    CNmDb2ApplicationGroup groups;
    EXPECT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OPEN_FAILED));
    EXPECT_NE(std::string(groups.GetLastErrorText()).find("INI file"), std::string::npos);
    // Everything after a failed attach refuses quietly.
    CNmDbHndl* handle = groups.SetReadBy(0, 0, 0xFFFFFFFF);
    ASSERT_NE(handle, nullptr);
    EXPECT_THAT(handle->GetStatus(), NmdbIs(NMDB_NOT_ATTACHED));
    EXPECT_THAT(groups.Read(handle), NmdbIs(NMDB_NOT_ATTACHED));
    handle->DestroyHndl();
    EXPECT_THAT(groups.AddNext(), NmdbIs(NMDB_NOT_ATTACHED));
    EXPECT_THAT(groups.ModifyUsing(1), NmdbIs(NMDB_NOT_ATTACHED));
    EXPECT_THAT(groups.DeleteUsing(1), NmdbIs(NMDB_NOT_ATTACHED));
}

TEST_F(LocationTest, UnusableDirectoryIsAnOpenFailure) {
    // The database directory would have to be created under a plain file.
    prefix_.WriteFile("drive_c/ZENT/blocker", "not a directory");
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=blocker\\db\r\n");
    CNmDb2Application apps;
    EXPECT_THAT(apps.SetPartitionMain(nullptr), NmdbIs(NMDB_OPEN_FAILED));
    EXPECT_NE(std::string(apps.GetLastErrorText()).find("blocker"), std::string::npos)
        << apps.GetLastErrorText();
}

TEST_F(LocationTest, DatabaseDirectoriesAreMadeByThePlatformsRules) {
    // A prefix named with trailing slashes is the same prefix; every missing directory down
    // to the database is made.
    ::setenv("ZENT_PREFIX", (prefix_.Root() + "//").c_str(), 1);
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=deep\\er\\db\r\n");
    dbstore::ResetDefaultConnection();
    EXPECT_EQ(DbFile().find("//"), std::string::npos) << DbFile();
    dbstore::CreateDefaultDatabase();
    EXPECT_TRUE(std::filesystem::equivalent(
        DbFile(), prefix_.Path("drive_c/ZENT/deep/er/db/zentdb.sqlite3")));

    // A file where a directory must go: the failure says which, and why.
    prefix_.WriteFile("drive_c/ZENT/taken", "x");
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=taken\\db\r\n");
    dbstore::ResetDefaultConnection();
    try {
        dbstore::CreateDefaultDatabase();
        FAIL() << "no exception";
    } catch (const dbstore::DbError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("cannot create the database directory "), std::string::npos) << text;
        EXPECT_NE(text.find("ZENT/taken/db: " + std::string(std::strerror(ENOTDIR))),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(prefix_.ReadFile("drive_c/ZENT/taken"), "x");
}

TEST_F(LocationTest, SetupKeepsTheConnectionUntilItAndEveryTableAreGone) {
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=first\r\n");
    dbstore::CreateDefaultDatabase();
    {
        CNmDb3Setup setup(1);
        AddGroup("FIRST");
        // The INI file now points elsewhere, but the set-up still holds the open
        // connection, so the next table object uses the first file.
        prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=second\r\n");
        AddGroup("STILL-FIRST");
        EXPECT_FALSE(prefix_.Exists("drive_c/ZENT/second/zentdb.sqlite3"));
    }
    // With the set-up gone and no table attached, the next attach opens afresh.
    dbstore::CreateDefaultDatabase();
    AddGroup("SECOND");
    EXPECT_TRUE(prefix_.Exists("drive_c/ZENT/second/zentdb.sqlite3"));
    EXPECT_EQ(Query("SELECT applGroupTag FROM application_group ORDER BY applGroupId"),
              std::vector<std::string>{"SECOND"});
    prefix_.SetConsoleIni(kConsoleIni, "[Setup]\r\nDatabase Path=first\r\n");
    EXPECT_EQ(Query("SELECT applGroupTag FROM application_group ORDER BY applGroupId"),
              (std::vector<std::string>{"FIRST", "STILL-FIRST"}));
}

}  // namespace
}  // namespace dbstore_test
