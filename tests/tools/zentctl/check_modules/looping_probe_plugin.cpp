// A plug-in whose probe never returns: it waits for an answer that never comes, without
// any time-out of its own.
#include <cstdint>

#include "plugins/common/server_probe_info.h"

namespace {
volatile bool answered = false;
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    while (!answered) {
    }
    return ZENT_YES;
}
