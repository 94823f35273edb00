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

// Reads the whole-number option `name`, when given, into `value`; on a value that is not a
// whole number within [min, max] says so and returns false.
bool ReadWholeOption(const CommandLine& line, const char* name, long min, long max, long& value);

// Probes at a time (--jobs). The limit is far above what one machine's descriptors and
// threads sustain usefully; a larger number is a typing error rather than a plan.
inline constexpr long kDefaultJobs = 64;
inline constexpr long kMaxJobs = 4096;

// The number of probes the descriptors allow, after raising their limit as far as needed;
// says so when that is fewer than `jobs`.
long JobsWithinDescriptors(long jobs);

}  // namespace zentctl
