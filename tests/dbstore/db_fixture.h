// A private console database for one test: a temporary prefix whose WIN.INI names a console
// INI file, so the layer's default connection opens a fresh SQLite file inside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbstore/nmdb.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_prefix.h"

namespace dbstore_test {

using zent_test::NmdbIs;

class DbTest : public ::testing::Test {
  protected:
    // The console INI file the fixture writes; its database directory is the default
    // ".\DATABASE" beside it unless a test writes another "Database Path".
    static constexpr const char* kConsoleIni = "C:\\ZENT\\ZENTGR.INI";

    void SetUp() override;
    void TearDown() override;

    // The host path of the database file the layer uses in this prefix.
    std::string DbFile() const { return dbstore::DefaultDatabaseFile(); }

    // Runs SQL on the database file over a connection of the test's own (not the layer's)
    // and returns the rows, each as its columns joined by '|'.
    std::vector<std::string> Query(const std::string& sql) const;

    zent_test::TempPrefix prefix_;
};

// Adds a group row through the table class and returns the id it was given.
LONG AddGroup(const char* tag, const char* dll = "g:\\probe.dll");

// Adds an application row (tag, group, flags) and returns its id.
LONG AddApplication(const char* tag, LONG groupId, LONG flags = 0);

// Starts a query on `table` and reads every row; `each` sees the buffer after each Read.
// Returns the statuses of every Read, ending with the first non-zero one.
template <typename Table, typename Each>
std::vector<LONG> ReadAll(Table& table, int key, int sort, Each each) {
    std::vector<LONG> statuses;
    CNmDbHndl* handle = table.SetReadBy(key, sort, 0xFFFFFFFF);
    EXPECT_NE(handle, nullptr);
    if (handle == nullptr) {
        return statuses;
    }
    EXPECT_THAT(handle->GetStatus(), NmdbIs(NMDB_OK));
    for (int guard = 0; guard < 10000; ++guard) {
        const LONG status = table.Read(handle);
        statuses.push_back(status);
        if (status != NMDB_OK) {
            break;
        }
        each();
    }
    handle->DestroyHndl();
    return statuses;
}

}  // namespace dbstore_test
