// The install under bad input: a clear result 1 with a trace line, no crash, and nothing
// already stored harmed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "platform/win32/debug.h"
#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;
namespace fs = std::filesystem;

// Gives the install and deinstall bad requests, a locked or foreign database file and a damaged
// console INI, and checks the result code, the trace and what stays stored. Each test builds its
// own environment, makes the call and reads rows and files back. The lock tests use a second
// process as the holder, and after its release they repeat the refused call to show that nothing
// half done stands in its way. The function here reads a file byte for byte, so it can be compared
// whole.
std::string ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One trace line: text ending in its only newline.
void ExpectOneLine(const std::string& trace) {
    // This check has to come first. For an empty trace, size() - 1 wraps round to npos, which is
    // also what find returns, and the comparison below would pass.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.find('\n'), trace.size() - 1) << trace;
}

TEST(InstallBadInputTest, NullRequestIsRefused) {
    InstallEnv env;
    // RunInstall is given a request object, so the null pointer goes straight to the entry point,
    // with the trace capture placed around it by hand.
    ZentDebugCaptureBegin();
    const int result = ZENTAppLaunchInstall(nullptr);
    const std::string trace = ZentDebugCaptureEnd();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(trace, "Bad value passed to Install. Try again.\n");
    EXPECT_TRUE(ReadGroups().empty());
}

TEST(InstallBadInputTest, FieldsWithoutNulAreReadWithinTheirWidths) {
    InstallEnv env;
    // Eight characters of "C:\APPS\" and 120 letters make 128, which fills the field with no room
    // for a terminator. The three names differ in their letter, so a mix-up of fields would show.
    const std::string program = "C:\\APPS\\" + std::string(120, 'e');
    const std::string plugin = "C:\\APPS\\" + std::string(120, 'p');
    const std::string bitmap = "C:\\APPS\\" + std::string(120, 'b');
    for (const std::string& file : {program, plugin, bitmap}) {
        env.StageFile(file);
    }
    // The request fills its allocation exactly, padding included, with no NUL anywhere
    // but the empty directory: a read past any field runs into the next one or out of
    // the allocation.
    auto storage = std::make_unique<unsigned char[]>(sizeof(ZENT_AppConfig));
    std::memset(storage.get(), 'z', sizeof(ZENT_AppConfig));
    // The object lives in memory that storage owns, so it must not be deleted through this
    // pointer.
    auto* config = new (storage.get()) ZENT_AppConfig;
    std::memset(config->szAppId, 'A', sizeof config->szAppId);
    std::memset(config->szAttributeTag, 'G', sizeof config->szAttributeTag);
    std::memcpy(config->szAppName, program.data(), sizeof config->szAppName);
    // With an empty directory the program's full path comes from the name field alone, and that is
    // what the INI entry is compared with below.
    config->szAppPath[0] = '\0';
    std::memset(config->szCommandLine, 'c', sizeof config->szCommandLine);
    std::memset(config->szObjectToLaunchFor, ',', sizeof config->szObjectToLaunchFor);
    // The name takes bytes 251 to 255, and the commas before it are empty list items.
    std::memcpy(config->szObjectToLaunchFor + 251, "NODEX", 5);
    std::memcpy(config->szDllName, plugin.data(), sizeof config->szDllName);
    config->MenuItemName = ApplicationRecord::TOOLS;
    std::memset(config->szMenuName, 'm', sizeof config->szMenuName);
    std::memcpy(config->szBitmapFile, bitmap.data(), sizeof config->szBitmapFile);
    std::memset(config->szHelpMsg, 'h', sizeof config->szHelpMsg);

    const Outcome outcome = RunInstall(*config);
    ASSERT_EQ(outcome.result, 0) << outcome.trace;

    const GroupRow group = ReadGroups().at(0);
    // Each text field has its own fill letter or file name, so a value read one character too far
    // no longer matches, and the extra character tells which neighbour it came from.
    EXPECT_EQ(group.tag, std::string(32, 'G'));
    EXPECT_EQ(group.dll, plugin);
    const AppRow app = ReadApps().at(0);
    EXPECT_EQ(app.tag, std::string(32, 'A'));
    EXPECT_EQ(app.bitmap, bitmap);
    EXPECT_EQ(app.menuItem, std::string(50, 'm'));
    EXPECT_EQ(app.help, std::string(128, 'h'));
    EXPECT_EQ(app.args, std::string(128, 'c'));
    EXPECT_EQ(env.IniEntry(app.id), program);
    // A single type row shows that the empty items between the commas added none.
    EXPECT_EQ(ReadGroupTypes(group.id), (std::vector<std::pair<int, int>>{{2, 0}}));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The value is copied because the pointer from getenv may no longer be valid after
            // setenv.
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            // A variable that was not set before is removed, since an empty value is not the same
            // as none.
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Another process that holds the database's write lock until released.
class LockingProcess {
  public:
    // Two pipes link the processes: over one the child reports whether it has the lock, and over
    // the other it waits for its release. The constructor returns only after the report, so
    // callers need no sleep. If a pipe cannot be made, the members keep their defaults, locked()
    // is false and Release does nothing.
    explicit LockingProcess(const std::string& databaseFile) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child must drop its own copy of the write end, or its read below would not see
            // the end of the pipe when the parent closes its copy.
            close(release[1]);
            // The child opens its own connection, because an SQLite connection must not be carried
            // across a fork.
            sqlite3* db = nullptr;
            char status = 'n';
            // BEGIN EXCLUSIVE takes the lock at once, whereas a plain BEGIN waits until the first
            // statement that needs one.
            if (sqlite3_open(databaseFile.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                status = 'y';
            }
            (void)!write(ready[1], &status, 1);
            // Nothing is written to this pipe. The read blocks until the parent closes its end and
            // then returns 0.
            char done;
            (void)!read(release[0], &done, 1);
            sqlite3_close(db);  // rolls the open transaction back
            // _exit skips the exit handlers and buffered output copied from the test process,
            // which would otherwise run or appear twice.
            _exit(0);
        }
        // With the parent's copy closed, a child that dies without reporting ends the read below
        // with 0 bytes, and locked_ becomes false.
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char status = 'n';
        locked_ = read(ready[0], &status, 1) == 1 && status == 'y';
        close(ready[0]);
    }
    ~LockingProcess() { Release(); }

    bool locked() const { return locked_; }
    // Closing the pipe is the signal, and waiting for the child means the lock is gone when this
    // returns. The descriptor set to -1 makes a second call, such as the destructor's, do nothing.
    void Release() {
        if (releaseFd_ >= 0) {
            close(releaseFd_);
            releaseFd_ = -1;
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

  private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

// The file is opened read-only on a connection of its own, so the check changes nothing. SQLite
// answers integrity_check with the single row "ok" when it finds no damage.
bool DatabaseIsIntact(const std::string& databaseFile) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        }
        // The statement has to go before the connection, as sqlite3_close refuses while one is
        // open. Both calls accept the null left by an earlier failure.
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return ok;
}

TEST(InstallBadInputTest, DatabaseLockedLongerThanTheBusyTimeOut) {
    // Declared before the environment, the setting is in place before any connection opens and is
    // restored only after the environment is gone.
    ScopedEnv busy("ZENT_DB_BUSY_TIMEOUT_MS", "200");
    InstallEnv env;
    ASSERT_EQ(RunInstall(env.Request()).result, 0);
    const std::string database = dbstore::DefaultDatabaseFile();

    ZENT_AppConfig other = env.Request();
    zent_text::PutFixed(other.szAttributeTag, "OTHERGRP");
    Outcome outcome;
    {
        // The inner scope ends the holder even when the ASSERT leaves the test early.
        LockingProcess lock(database);
        ASSERT_TRUE(lock.locked());
        outcome = RunInstall(other);
    }
    EXPECT_EQ(outcome.result, 1);
    ExpectOneLine(outcome.trace);
    // rfind with position 0 tests only the start of the text. What follows the prefix is left
    // open.
    EXPECT_EQ(outcome.trace.rfind("Install stopped by an exception: ", 0), 0u) << outcome.trace;

    // The lock gone, the first install's rows are there and the second one goes through.
    EXPECT_TRUE(DatabaseIsIntact(database));
    ASSERT_TRUE(FindGroup("TESSAGRP").has_value());
    EXPECT_EQ(ReadApps().size(), 1u);
    EXPECT_EQ(RunInstall(other).result, 0);
    EXPECT_EQ(ReadGroups().size(), 2u);
}

TEST(InstallBadInputTest, DeinstallStopsAtTheFirstDeletionTheLockRefuses) {
    ScopedEnv busy("ZENT_DB_BUSY_TIMEOUT_MS", "200");
    InstallEnv env;
    ASSERT_EQ(RunInstall(env.Request()).result, 0);
    const std::string database = dbstore::DefaultDatabaseFile();
    Outcome outcome;
    {
        LockingProcess lock(database);
        ASSERT_TRUE(lock.locked());
        outcome = RunDeinstall("TESSAGRP");
    }
    EXPECT_EQ(outcome.result, 1);
    // The text names the deletion and not the group lookup, so the group could still be read under
    // the lock and the first write was refused.
    EXPECT_EQ(outcome.trace, "Exception: Deletion of Group record failed.\n");
    EXPECT_TRUE(DatabaseIsIntact(database));
    const std::optional<GroupRow> group = FindGroup("TESSAGRP");
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(ReadApps().size(), 1u);
    // The group is deleted first, so a refusal there leaves its type and application rows
    // untouched as well.
    EXPECT_EQ(ReadGroupTypes(group->id).size(), 1u);

    // Once the lock is gone the same deinstall completes.
    EXPECT_EQ(RunDeinstall("TESSAGRP").result, 0);
    EXPECT_TRUE(ReadGroups().empty());
}

TEST(InstallBadInputTest, FileThatIsNotADatabaseIsLeftAlone) {
    InstallEnv env;
    const std::string database = dbstore::DefaultDatabaseFile();
    // The open connection must go first, or it would keep using the removed file and not see the
    // new content.
    dbstore::ResetDefaultConnection();
    // The log and shared memory files belong to the old database and must not be left beside the
    // file that replaces it.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(database + suffix);
    }
    const std::string garbage = "This file is not a database.\n" + std::string(4000, '#');
    std::ofstream(database, std::ios::binary) << garbage;

    const Outcome outcome = RunInstall(env.Request());
    EXPECT_EQ(outcome.result, 1);
    ExpectOneLine(outcome.trace);
    // The foreign file is neither overwritten nor made anew: its bytes are the same as before.
    EXPECT_EQ(ReadBytes(database), garbage);
}

TEST(InstallBadInputTest, MalformedConsoleIniIsKeptAroundTheNewEntry) {
    InstallEnv env;
    // The damage lies around and inside the section that receives the new entry, and the last line
    // is long and unterminated, so the write has to carry all of it over.
    const std::string original =
        "stray text before any section\r\n[Third Party Applications]\r\n=no key\r\n"
        "99=C:\\OLD\\old.exe\r\n\x01\x02\x03 binary junk\r\n[Setup]\r\nx=" +
        std::string(3000, 'y');  // no newline at the end
    std::ofstream(env.HostPath(kIniFile), std::ios::binary) << original;

    const Outcome outcome = RunInstall(env.Request());
    ASSERT_EQ(outcome.result, 0) << outcome.trace;
    const AppRow app = ReadApps().at(0);
    EXPECT_EQ(env.IniEntry(app.id), "C:\\APPS\\tool.exe");
    // Key 99 has no row in the database, and the install keeps it all the same.
    EXPECT_EQ(env.IniEntry(99), "C:\\OLD\\old.exe");
    const std::string after = ReadBytes(env.HostPath(kIniFile));
    EXPECT_NE(after.find("stray text before any section"), std::string::npos);
    EXPECT_NE(after.find("binary junk"), std::string::npos);
    EXPECT_NE(after.find(std::string(3000, 'y')), std::string::npos);
}

}  // namespace
