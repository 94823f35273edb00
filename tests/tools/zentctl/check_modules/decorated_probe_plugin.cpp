// A plug-in whose author forgot extern "C": its probe carries a C++ name that the console
// never finds.
#include <cstdint>

#include "plugins/common/server_probe_info.h"

__attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    return 0;
}
