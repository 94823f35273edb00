// A probe plug-in for the tests that answers what it is told: the read community, as a
// number. So a test can have a plug-in answer anything, including what no plug-in may.
#include <cstdlib>

#include "plugins/common/server_probe_info.h"

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo* info) {
    return static_cast<std::int32_t>(std::strtol(info->szGetCommunity, nullptr, 10));
}
