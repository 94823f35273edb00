// Object kinds by name, as the console's object-subtype table names them: "SERVER" (a type)
// or "NODE.KORVEX" (a type and one of its subtypes).
#pragma once

#include <string>
#include <vector>

#include "dbstore/subtype_loader.h"

namespace zentctl {

// Finds `name` in the subtype table, comparing names without regard to case. "TYPE" gives
// the type's number and subtype 0; "TYPE.SUBTYPE" gives both numbers. On a name the table
// does not hold, sets `why` and returns false.
bool ParseObjectKind(const std::string& name, const std::vector<dbstore::SubtypeRow>& table,
                     int& type, int& subtype, std::string& why);

// "SERVER.KORVEX", "SERVER" for subtype 0; numbers where the table has no name.
std::string ObjectKindName(int type, int subtype, const std::vector<dbstore::SubtypeRow>& table);

// Whether a group-type row (rowType, rowSubtype) covers an object of (type, subtype): the
// row (0, 0) covers every object; otherwise the types must be equal and the row's subtype
// must be 0 (every subtype of the type) or the object's.
bool GroupTypeCovers(int rowType, int rowSubtype, int type, int subtype);

}  // namespace zentctl
