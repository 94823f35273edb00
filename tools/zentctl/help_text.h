// The texts of `zentctl --help` and of each command's --help.
#pragma once

#include <string>

namespace zentctl {

inline constexpr char kVersion[] = "0.1";

extern const char kInitHelp[];
extern const char kInstallHelp[];
extern const char kDeinstallHelp[];
extern const char kListHelp[];
extern const char kSubtypesHelp[];

// The overview: usage, global options, the commands with their summaries, exit statuses.
std::string OverviewHelp();

}  // namespace zentctl
