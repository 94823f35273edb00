#include "tools/zentctl/subtype_file.h"

#include <exception>

#include "dbstore/nmdb.h"

namespace zentctl {

namespace {

// SQLite's constraint failure (primary result code 19): the rows contradict each other or
// the table's rules, which is a fault of the file, not of the database.
bool IsConstraintFailure(const dbstore::DbError& e) {
    return (e.sqliteCode() & 0xFF) == 19;
}

}  // namespace

LoadOutcome LoadSubtypeFile(const std::string& path, long& loaded, std::string& error) {
    std::vector<dbstore::SubtypeRow> rows;
    try {
        rows = dbstore::ReadSubtypeFile(path);
    } catch (const std::exception& e) {
        error = e.what();
        return LoadOutcome::BadFile;
    }
    if (rows.empty()) {
        error = path + ": no subtype rows";
        return LoadOutcome::BadFile;
    }
    try {
        CNmDb3Setup setup(1);
        loaded = static_cast<long>(dbstore::LoadSubtypes(rows, /*replace=*/true));
        return LoadOutcome::Loaded;
    } catch (const dbstore::DbError& e) {
        error = e.what();
        // Checks of the rows themselves (a long name, a repeated type and subtype) are
        // not database failures.
        return e.sqliteCode() == 0 || IsConstraintFailure(e) ? LoadOutcome::BadFile
                                                             : LoadOutcome::DatabaseFailed;
    } catch (const std::exception& e) {
        error = std::string("database failure: ") + e.what();
        return LoadOutcome::DatabaseFailed;
    }
}

}  // namespace zentctl
