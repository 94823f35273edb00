// A plug-in that cannot load where the library it links is missing.
#include <cstdint>

#include "plugins/common/server_probe_info.h"

extern "C" int ZentCheckNeededValue();

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    return ZentCheckNeededValue();
}
