// A module for the export-kind test: a function, a writable table and a constant, each
// exported under a plain name.
#include "platform/win32/windef.h"

extern "C" {
ZENT_EXPORT INT_PTR ZentDataExportFunction() {
    return 7;
}
ZENT_EXPORT int ZentDataExportTable[4] = {1, 2, 3, 4};
ZENT_EXPORT extern const int ZentDataExportConstant;
const int ZentDataExportConstant = 11;
}
