// SubTypeRecord: the console's read-only table of object types and subtypes.
#include "instlnch.h"
#include "instlnch/record_text.h"

using instlnch::GetText;
using instlnch::PutText;

namespace {
// The subtype table knows a single key: every row.
constexpr int kAllRows = 1;
}  // namespace

SubTypeRecord::SubTypeRecord() : Type(0), Subtype(0) {}

void SubTypeRecord::IteratorReset(int sort) {
    crsQuery(kAllRows, sort);
}

void SubTypeRecord::PutDataInBuf() {
    pData->type = Type;
    pData->subType = Subtype;
    PutText(pData->typeName, TypeName);
    PutText(pData->subTypeName, SubtypeName);
}

void SubTypeRecord::GetDataFromBuf() {
    Type = pData->type;
    Subtype = pData->subType;
    TypeName = GetText(pData->typeName);
    SubtypeName = GetText(pData->subTypeName);
}
