// `zentctl probe` over many hosts at once.
#pragma once

#include "plugins/common/probe_frame.h"
#include "tools/zentctl/command_line.h"

namespace zentctl {

// True when the command line asks for the fleet form: other than exactly one host, or
// --hosts, --jobs or --csv given.
bool IsFleetProbe(const CommandLine& line);

// Runs the fleet form; returns the exit status.
int RunFleetProbe(const CommandLine& line);

// Applies --timeout and --retries, when given, to `settings`; on a bad value says so and
// returns false.
bool ReadProbeSettings(const CommandLine& line, ProbeSettings& settings);

}  // namespace zentctl
