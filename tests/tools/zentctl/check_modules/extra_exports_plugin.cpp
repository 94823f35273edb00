// A plug-in that exports more than its probe, and answers whatever number its record's get
// community holds, so that a test can make it answer outside 0..2.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/common/server_probe_info.h"

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo* info) {
    const std::string community(info->szGetCommunity,
                                strnlen(info->szGetCommunity, sizeof info->szGetCommunity));
    return static_cast<std::int32_t>(std::atoi(community.c_str()));
}

extern "C" __attribute__((visibility("default"))) int ZentCheckExtraHelper() {
    return 5;
}

extern "C" {
__attribute__((visibility("default"))) int zent_check_extra_table[4] = {1, 2, 3, 4};
}

namespace extra {
__attribute__((visibility("default"))) int Helper(int value) {
    return value + 1;
}
}  // namespace extra
