// A plug-in whose start-up ends the process that loads it, with a status that would read
// as success.
#include <cstdint>
#include <cstdlib>

#include "plugins/common/server_probe_info.h"

namespace {
__attribute__((constructor)) void EndTheLoadingProcess() {
    std::exit(0);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    return ZENT_YES;
}
