// zentctl init when the disk fills while the database is being created, in-process with a
// file system for SQLite that refuses every write: the failed run takes back the database
// it created, so that the next run, with room again, creates it; a database that was there
// before is never removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/example_files.h"
#include "tests/support/temp_prefix.h"
#include "tests/tools/zentctl/full_disk_vfs.h"
#include "tools/zentctl/console_env.h"

namespace {

namespace fs = std::filesystem;
using zentctl::InitOutcome;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(InitOnAFullDisk, TakesBackTheDatabaseItCreatedAndTheNextRunSucceeds) {
    zent_test::TempPrefix prefix;
    const std::string subtypes = zent_test::SharedFile("subtypes.tsv");
    std::vector<zentctl::InitStep> steps;
    std::string error;
    std::string database;
    {
        zentctl_test::FullDiskVfs full;
        EXPECT_EQ(zentctl::InitConsole(subtypes, steps, error), InitOutcome::Failed);
        EXPECT_GT(full.RefusedWrites(), 0);
        database = zentctl::DatabaseFile();
        ASSERT_FALSE(database.empty());
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            EXPECT_FALSE(fs::exists(database + suffix));
        }
        EXPECT_TRUE(Contains(error, "full")) << error;
        EXPECT_TRUE(Contains(
            error, "the database " + database + " this run created was removed; run init again"))
            << error;
    }
    error.clear();
    ASSERT_EQ(zentctl::InitConsole(subtypes, steps, error), InitOutcome::Ready) << error;
    const auto size = fs::file_size(database);
    EXPECT_GT(size, 0u);

    // A full disk now: whatever this run says, the database it did not create stays.
    {
        zentctl_test::FullDiskVfs full;
        zentctl::InitConsole(subtypes, steps, error);
    }
    ASSERT_TRUE(fs::exists(database));
    EXPECT_EQ(fs::file_size(database), size);
    error.clear();
    EXPECT_EQ(zentctl::InitConsole(subtypes, steps, error), InitOutcome::Ready) << error;
}

}  // namespace
