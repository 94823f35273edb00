/*
 * Translates between the names and numbers of object kinds by scanning the subtype table from its
 * start, and tests whether a group-type row covers a kind. ParseObjectKind goes from name to
 * numbers and ObjectKindName goes back, with subtype 0 standing for the type as a whole in both.
 * No state is kept between calls; the caller passes the table each time.
 */
#include "tools/zentctl/object_kind.h"

#include <cctype>

namespace zentctl {

namespace {

// The casts matter for bytes above 0x7F: toupper is undefined for negative values other than EOF.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseObjectKind(const std::string& name, const std::vector<dbstore::SubtypeRow>& table,
                     int& type, int& subtype, std::string& why) {
    // Only the first dot splits, so "NODE.A.B" asks for subtype "A.B" of NODE. Without a dot, find
    // gives npos and substr takes the whole name.
    const std::size_t dot = name.find('.');
    const std::string typeName = name.substr(0, dot);
    const bool wantSubtype = dot != std::string::npos;
    const std::string subtypeName = wantSubtype ? name.substr(dot + 1) : "";
    bool typeKnown = false;
    for (const auto& row : table) {
        if (!SameName(row.typeName, typeName)) {
            continue;
        }
        typeKnown = true;
        // Set as soon as the type name matches, so type may have changed even when the subtype is
        // then not found; callers should use the numbers only after true.
        type = row.type;
        if (!wantSubtype) {
            subtype = 0;
            return true;
        }
        if (SameName(row.subTypeName, subtypeName)) {
            subtype = row.subType;
            return true;
        }
    }
    why = typeKnown
              ? "the object-subtype table has no subtype '" + subtypeName + "' of type " + typeName
              : "the object-subtype table has no type '" + typeName + "'";
    why += " (see 'zentctl subtypes')";
    return false;
}

std::string ObjectKindName(int type, int subtype, const std::vector<dbstore::SubtypeRow>& table) {
    // The numbers stand until a row replaces them: a known type SERVER with an unlisted subtype 7
    // gives "SERVER.7".
    std::string typeName = std::to_string(type);
    std::string subtypeName = std::to_string(subtype);
    for (const auto& row : table) {
        if (row.type == type) {
            typeName = row.typeName;
            if (row.subType == subtype) {
                subtypeName = row.subTypeName;
            }
        }
    }
    return subtype == 0 ? typeName : typeName + "." + subtypeName;
}

// For example, row (2, 0) covers (2, 5), while row (2, 3) does not.
bool GroupTypeCovers(int rowType, int rowSubtype, int type, int subtype) {
    if (rowType == 0 && rowSubtype == 0) {
        return true;
    }
    return rowType == type && (rowSubtype == 0 || rowSubtype == subtype);
}

}  // namespace zentctl
