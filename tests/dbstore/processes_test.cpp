// Two processes on one database file: a lock held too long, and concurrent adds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/dbstore/db_fixture.h"
#include "tests/support/status_matchers.h"

namespace dbstore_test {
namespace {

using zent_test::NmdbIs;

class ProcessesTest : public DbTest {
  protected:
    // Waits for the child and returns its exit status (-1 when it did not exit normally).
    static int Reap(pid_t child) {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }
};

// A child process takes the write lock with an open transaction and holds it until told
// to let go; meanwhile the layer's writes time out with an exception, and afterwards the
// file is intact and writable.
TEST_F(ProcessesTest, LockHeldPastTheBusyTimeoutIsAnExceptionAndCorruptsNothing) {
    const LONG kept = AddGroup("KEPT");
    const std::string file = DbFile();

    int locked[2];
    int release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        char go = 0;
        int code = 0;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db,
                         "BEGIN EXCLUSIVE; INSERT INTO application_group (applGroupTag, "
                         "integrationDll) VALUES ('UNCOMMITTED', '')",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            code = 2;
        }
        const char ready = code == 0 ? 'L' : 'E';
        if (write(locked[1], &ready, 1) != 1 || read(release[0], &go, 1) != 1) {
            code = 3;
        }
        sqlite3_close(db);  // closing with the transaction open rolls it back
        _exit(code);
    }
    close(locked[1]);
    close(release[0]);
    char ready = 0;
    ASSERT_EQ(read(locked[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'L');

    CNmDb2ApplicationGroup groups;
    ASSERT_THAT(groups.SetPartitionMain(nullptr), NmdbIs(NMDB_OK));
    auto* row = static_cast<SNmDbApplicationGroupMain*>(groups.GetData());
    std::strcpy(row->applGroupTag, "BLOCKED");
    int code = 0;
    try {
        groups.AddNext();
    } catch (const dbstore::DbError& error) {
        code = error.sqliteCode();
        EXPECT_NE(std::string(error.what()).find("busy time-out of 300 ms"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(code & 0xff, SQLITE_BUSY);
    // Deletes wait and fail the same way; reads go on under WAL.
    row->applGroupId = kept;
    EXPECT_THROW(groups.DeleteUsing(1), dbstore::DbError);
    EXPECT_THAT(groups.ReadBy(1), NmdbIs(NMDB_OK));
    EXPECT_STREQ(row->applGroupTag, "KEPT");

    const char go = 'G';
    ASSERT_EQ(write(release[1], &go, 1), 1);
    EXPECT_EQ(Reap(child), 0);
    close(locked[0]);
    close(release[1]);

    std::strcpy(row->applGroupTag, "AFTER");
    EXPECT_THAT(groups.AddNext(), NmdbIs(NMDB_OK));
    EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(Query("SELECT applGroupTag FROM application_group ORDER BY applGroupId"),
              (std::vector<std::string>{"KEPT", "AFTER"}));
}

// Two processes add rows at the same moment, each through its own default connection;
// the busy time-out makes each wait its turn, so every row lands with an id of its own.
TEST_F(ProcessesTest, TwoProcessesAddingAtOnceKeepEveryRow) {
    setenv("ZENT_DB_BUSY_TIMEOUT_MS", "5000", 1);
    dbstore::OpenDefaultDatabase();
    dbstore::ResetDefaultConnection();  // the children must not inherit an open connection
    constexpr int kRows = 40;

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            close(start[1]);
            char go = 0;
            // Both start when the parent closes the pipe.
            if (read(start[0], &go, 1) != 0) {
                _exit(4);
            }
            int failures = 0;
            try {
                CNmDb3Setup setup(1);
                CNmDb2ApplicationGroup groups;
                if (groups.SetPartitionMain(&setup) != NMDB_OK) {
                    _exit(5);
                }
                auto* row = static_cast<SNmDbApplicationGroupMain*>(groups.GetData());
                for (int i = 0; i < kRows; ++i) {
                    std::snprintf(row->applGroupTag, sizeof row->applGroupTag, "P%d-%02d", c, i);
                    failures += groups.AddNext() != NMDB_OK || row->applGroupId <= 0;
                }
            } catch (const std::exception&) {
                _exit(6);
            }
            _exit(failures == 0 ? 0 : 7);
        }
    }
    close(start[0]);
    close(start[1]);
    EXPECT_EQ(Reap(children[0]), 0);
    EXPECT_EQ(Reap(children[1]), 0);

    EXPECT_EQ(Query("SELECT count(*), count(DISTINCT applGroupId), min(applGroupId), "
                    "max(applGroupId) FROM application_group"),
              std::vector<std::string>{"80|80|1|80"});
    for (const char* prefix : {"P0-%", "P1-%"}) {
        EXPECT_EQ(Query(std::string("SELECT count(*) FROM application_group WHERE "
                                    "applGroupTag LIKE '") +
                        prefix + "'"),
                  std::vector<std::string>{"40"})
            << prefix;
    }
    EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace dbstore_test
