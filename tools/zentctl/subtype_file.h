// Loading the console's object-subtype table from a text file: one row per line,
// `type<TAB>subtype<TAB>TypeName<TAB>SubtypeName`, '#' starting a comment.
#pragma once

#include <string>

namespace zentctl {

enum class LoadOutcome {
    Loaded,
    BadFile,         // unreadable, or a bad line; `error` names it
    DatabaseFailed,  // the database refused; `error` says why
};

// Replaces the subtype table with the rows of the file at the host path `path` and sets
// `loaded` to their number. On failure the table is left as it was.
LoadOutcome LoadSubtypeFile(const std::string& path, long& loaded, std::string& error);

}  // namespace zentctl
