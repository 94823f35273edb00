// Where the console keeps its INI file: WIN.INI, section "Tarnlink user info", key
// "INI file".
#pragma once

#include "platform/afx/afx.h"

namespace instlnch {

// Reads the console INI file's path from WIN.INI into `path`. Returns false, with `path`
// empty, when the entry is missing or empty, and when it is longer than the console's path
// limit (dbstore::kConsolePathMax): a longer path is never cut to a name of another file.
bool ReadConsoleIniPath(CString& path);

}  // namespace instlnch
