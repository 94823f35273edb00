/*
 * Fills the nobj_subtype table and reads the tab-separated text its rows can come from.
 * ReadSubtypeFile turns a file into rows without touching the database, and LoadSubtypes checks a
 * list of rows and stores it in one transaction. Both hold names to the same limit through
 * NameProblem, but repeated (type, subType) pairs are looked for only in LoadSubtypes. Every
 * refusal is a DbError, and neither function returns a partial result.
 */
#include "dbstore/subtype_loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <utility>

#include <sqlite3.h>

#include "dbstore/connection.h"
#include "dbstore/default_connection.h"
#include "dbstore/nmdb_buffers.h"
#include "dbstore/nmdb_error.h"
#include "platform/win32/host_files.h"

namespace dbstore {

namespace {

// One byte of the field is kept for the closing NUL. NameProblem's message spells the limit out as
// a number, so it must change along with the field's width.
constexpr std::size_t kMaxName = sizeof(SNmDbNObjSubTypeMain{}.typeName) - 1;
// A console knows a few hundred subtypes at most; this leaves room for far more.
constexpr std::uintmax_t kMaxSubtypeFileSize = 16u * 1024 * 1024;

// Accepts a whole decimal text from -32768 to 32767 and leaves *value alone otherwise: "-5"
// passes, while "32768", "12x" and "0x10" are refused. Leading blanks and a plus sign pass,
// because strtol takes them. The empty text needs its own test, since strtol would stop at its end
// and give 0.
bool ParseShort(const std::string& text, SHORT* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < std::numeric_limits<SHORT>::min() ||
        number > std::numeric_limits<SHORT>::max()) {
        return false;
    }
    *value = static_cast<SHORT>(number);
    return true;
}

// Why a name cannot be stored, or null when it can.
const char* NameProblem(const std::string& name) {
    // Counts bytes, so a character encoded in several bytes uses up several of the 24.
    if (name.size() > kMaxName) {
        return "is longer than 24 characters";
    }
    if (name.find('\0') != std::string::npos) {
        return "holds a NUL character";
    }
    return nullptr;
}

std::string RowName(const SubtypeRow& row) {
    return "subtype row " + std::to_string(row.type) + "/" + std::to_string(row.subType);
}

}  // namespace

// All rows are checked before the connection is acquired, so a bad list starts no transaction. An
// empty list is accepted, and with replace it leaves the table empty.
std::size_t LoadSubtypes(const std::vector<SubtypeRow>& rows, bool replace) {
    std::set<std::pair<SHORT, SHORT>> seen;
    for (const SubtypeRow& row : rows) {
        for (const std::string* name : {&row.typeName, &row.subTypeName}) {
            if (const char* problem = NameProblem(*name)) {
                throw DbError(RowName(row) + ": name \"" + *name + "\" " + problem, 0);
            }
        }
        // Without this test the upsert below would let the later row silently overwrite the
        // earlier one, and the returned count would be too high.
        if (!seen.insert({row.type, row.subType}).second) {
            throw DbError(RowName(row) + " is given twice", 0);
        }
    }

    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    connection->BeginTransaction();
    try {
        if (replace) {
            // Runs inside the transaction, so a later failure brings the old rows back.
            connection->Exec("DELETE FROM nobj_subtype", "empty the subtype table");
        }
        // excluded stands for the row that was offered, so a stored pair keeps its row and takes
        // the new names.
        Statement insert(*connection,
                         "INSERT INTO nobj_subtype (type, subType, typeName, subTypeName) "
                         "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (type, subType) DO UPDATE SET "
                         "typeName = excluded.typeName, subTypeName = excluded.subTypeName");
        for (const SubtypeRow& row : rows) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            insert.Reset();
            insert.BindInt(1, row.type);
            insert.BindInt(2, row.subType);
            insert.BindText(3, row.typeName.data(), row.typeName.size());
            insert.BindText(4, row.subTypeName.data(), row.subTypeName.size());
            insert.Step();
            if (insert.ConstraintFailed()) {
                throw DbError(RowName(row) + " could not be stored", SQLITE_CONSTRAINT);
            }
        }
        connection->Commit();
    } catch (...) {
        connection->Rollback();
        throw;
    }
    return rows.size();
}

std::vector<SubtypeRow> ReadSubtypeFile(const std::string& path) {
    // Looked at before it is opened: a FIFO would block the open, and a device such as
    // /dev/zero would be read without end.
    const ZentHostEntry found = ZentLookAtHostPath(path);
    // A missing path is let through so that the open below fails and reports the system's reason.
    if (found.kind != ZentHostKind::kMissing && found.kind != ZentHostKind::kFile) {
        throw DbError("subtype file " + path + " is not a regular file", 0);
    }
    if (found.size > kMaxSubtypeFileSize) {
        throw DbError("subtype file " + path + " is larger than " +
                          std::to_string(kMaxSubtypeFileSize) + " bytes; no subtype table is",
                      0);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw DbError("cannot read subtype file " + path + ": " + std::strerror(errno), 0);
    }
    std::vector<SubtypeRow> rows;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // Done before the blank test, so a line holding just CR LF counts as blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Only a '#' in the first column marks a comment; after a leading blank the line is parsed
        // as data.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') {
            continue;
        }
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // At the last field tab is npos, and substr cuts the oversized count to the rest of
            // the line. Empty fields are kept, so a line with three tabs gives four fields even
            // when a name is empty.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        if (fields.size() != 4) {
            throw DbError(
                where + "expected 4 tab-separated fields, found " + std::to_string(fields.size()),
                0);
        }
        SubtypeRow row;
        if (!ParseShort(fields[0], &row.type)) {
            throw DbError(where + "type \"" + fields[0] + "\" is not a 16-bit number", 0);
        }
        if (!ParseShort(fields[1], &row.subType)) {
            throw DbError(where + "subtype \"" + fields[1] + "\" is not a 16-bit number", 0);
        }
        row.typeName = fields[2];
        row.subTypeName = fields[3];
        // LoadSubtypes checks names again, but here the message can give the file and line.
        for (const std::string* name : {&row.typeName, &row.subTypeName}) {
            if (const char* problem = NameProblem(*name)) {
                throw DbError(where + "name \"" + *name + "\" " + problem, 0);
            }
        }
        rows.push_back(std::move(row));
    }
    // getline stops the loop both at the end of the file and on a read error; bad() tells them
    // apart, so rows from a half-read file are not returned.
    if (file.bad()) {
        throw DbError("cannot read subtype file " + path, 0);
    }
    return rows;
}

}  // namespace dbstore
