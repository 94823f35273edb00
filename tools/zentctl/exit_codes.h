// Exit statuses of zentctl. Scripts rely on these numbers; keep them stable.
#pragma once

namespace zentctl {

constexpr int EXIT_OK = 0;          // the command did what was asked
constexpr int EXIT_FAILED = 1;      // the operation ran and failed (install, deinstall, database)
constexpr int EXIT_USAGE = 2;       // unknown command or option, missing or extra arguments
constexpr int EXIT_BAD_INPUT = 3;   // a request or subtype file is unreadable or invalid
constexpr int EXIT_NO_CONSOLE = 4;  // the prefix holds no console environment: run `zentctl init`
constexpr int EXIT_BAD_PLUGIN = 5;  // probe: plug-in not loadable, no export, or no valid answer

// probe: the plug-in's answer. Apart from the other statuses, so that an answer is never
// taken for a failure of zentctl itself.
constexpr int EXIT_PROBE_YES = 0;
constexpr int EXIT_PROBE_NO = 10;
constexpr int EXIT_PROBE_ERROR = 11;
// probe over several hosts: 0 when every host answered yes or no, EXIT_PROBE_ERROR when at
// least one ended in error; stopped by Ctrl-C or a termination request: 128 + SIGINT, as
// shells report an interrupted program.
constexpr int EXIT_INTERRUPTED = 130;

// record: unknown host or no answer from the agent (the same number as probe's error).
constexpr int EXIT_UNREACHABLE = 11;

}  // namespace zentctl
