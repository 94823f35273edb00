// Exit statuses of zentctl. Scripts rely on these numbers; keep them stable.
#pragma once

namespace zentctl {

constexpr int EXIT_OK = 0;          // the command did what was asked
constexpr int EXIT_FAILED = 1;      // the operation ran and failed (install, deinstall, database)
constexpr int EXIT_USAGE = 2;       // unknown command or option, missing or extra arguments
constexpr int EXIT_BAD_INPUT = 3;   // a request or subtype file is unreadable or invalid
constexpr int EXIT_NO_CONSOLE = 4;  // the prefix holds no console environment: run `zentctl init`

}  // namespace zentctl
