// What both forms of `zentctl probe` share: loading the plug-in, recognising the kit's own
// plug-ins, and filling the server record the console would hand over.
#pragma once

#include <string>

#include "platform/win32/module.h"
#include "plugins/common/probe_frame.h"
#include "plugins/common/server_probe_info.h"
#include "tools/zentctl/command_line.h"
#include "tools/zentctl/fleet_run.h"

namespace zentctl {

// The value of option `name`, or `fallback` when it was not given.
std::string Option(const CommandLine& line, const char* name, const char* fallback);

// The plug-in's file name without directories and suffix, in lower case.
std::string PluginStem(const std::string& path);

// Which of the kit's decisions a plug-in file stands for, by its stem.
enum class KitDecision { kNone, kTessa, kOrvik };
KitDecision KitDecisionOf(const std::string& pluginPath);

// Copies `text` into a slot of `width` bytes with its NUL; false when it does not fit.
bool FillSlot(char* slot, std::size_t width, const std::string& text);

// The server record the console hands over. REQUIRES: every text fits its field (see
// FillSlot); checked before a run.
ServerProbeInfo ProbeRecord(const std::string& name, const std::string& address,
                            const std::string& getCommunity, const std::string& setCommunity,
                            std::int32_t oid);

// Asks about one server. The kit's own plug-ins are asked through their decision functions
// with `settings`, which give the reason; ORVIK then writes no trace, so concurrent probes
// never contend for its one trace file. Any other plug-in's `export_` is called as the
// console calls it, with its own settings. Safe on several threads at once.
FleetResult AskPlugin(KitDecision kit, const ProbeSettings& settings, ZENTIsMyTypeProc export_,
                      const ServerProbeInfo& info);

// Loads the plug-in and finds its ZENTIsMyType. A path starting with '/' is a host path
// given on this command line; anything else is a Windows path, which the platform never
// lets out of the prefix. A file cut short is refused before it is mapped, and a
// ZENTIsMyType that is data is refused rather than called. On failure says why on standard
// error and returns false.
bool LoadProbePlugin(const std::string& path, HMODULE& module, ZENTIsMyTypeProc& probe);

}  // namespace zentctl
