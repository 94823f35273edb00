// Small host file-system queries shared by the platform's own implementation files.
// Not part of the platform's interface to the system.
#pragma once

#include <string>

namespace zent_host {

// True when `path` names a directory (following symbolic links).
bool IsDirectory(const std::string& path);
// Changes the host process's current directory; false on failure.
bool ChangeDirectory(const std::string& path);

}  // namespace zent_host
