// Where zentctl finds the data shipped with the kit.
#pragma once

#include <string>

namespace zentctl {

// The kit's data directory, found from the program's own place: <dir>/share/zentkit for a
// program at <dir>/bin/zentctl, in the build tree and in an installed kit alike (also
// after the installed tree is moved). Empty when the program's path cannot be read.
std::string ShareDirectory();

}  // namespace zentctl
