// Filling the object subtype table, which is read-only through its table class.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windef.h"

namespace dbstore {

// One object subtype: a type and subtype number and their names (at most 24 characters).
struct SubtypeRow {
    SHORT type = 0;
    SHORT subType = 0;
    std::string typeName;
    std::string subTypeName;
};

// Stores the rows in the default database, in one transaction: all or none. With replace,
// the table is emptied first; otherwise a row whose (type, subType) is already stored
// replaces the stored names. Throws DbError when a name is longer than 24 characters or
// holds a NUL (naming the row), when two rows share (type, subType), or when the database
// fails. Returns the number of rows stored.
ZENT_EXPORT std::size_t LoadSubtypes(const std::vector<SubtypeRow>& rows, bool replace);

// Reads a subtype file: one row per line, "type<TAB>subtype<TAB>TypeName<TAB>SubtypeName";
// blank lines and lines starting with '#' are skipped, a trailing CR is ignored. Types and
// subtypes are decimal 16-bit signed numbers. Throws DbError naming the file and line for
// a line that does not parse, a number out of range or a name over 24 characters, and when
// the file cannot be read, is not a regular file or is larger than 16 MiB (it is then not
// read at all).
ZENT_EXPORT std::vector<SubtypeRow> ReadSubtypeFile(const std::string& path);

}  // namespace dbstore
