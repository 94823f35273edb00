#include "tools/zentctl/subtype_file.h"

#include <exception>

#include "dbstore/nmdb.h"

namespace zentctl {

namespace {

// Rows that the layer's own checks refuse, or that break the table's rules, are a fault of
// the file, not of the database.
bool IsFaultOfTheRows(const dbstore::DbError& e) {
    using Kind = dbstore::DbError::Kind;
    return e.kind() == Kind::NotFromDatabase || e.kind() == Kind::Constraint;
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
        return IsFaultOfTheRows(e) ? LoadOutcome::BadFile : LoadOutcome::DatabaseFailed;
    } catch (const std::exception& e) {
        error = std::string("database failure: ") + e.what();
        return LoadOutcome::DatabaseFailed;
    }
}

}  // namespace zentctl
