// Small host file-system queries shared by the platform's own implementation files.
// Not part of the platform's interface to the system.
#pragma once

#include <string>

namespace zent_host {

// True when `path` names a directory (following symbolic links).
bool IsDirectory(const std::string& path);
// Changes the host process's current directory; false on failure.
bool ChangeDirectory(const std::string& path);

// ZentHostPath for a caller that looks at the file at once anyway: a host path found
// before is returned without first checking that something still exists under it, and
// *remembered says so. A caller that then finds nothing there asks ZentHostPath, which
// looks the name up afresh.
std::string HostPathRemembered(const char* windowsPath, bool* remembered);

}  // namespace zent_host
