// A plug-in whose probe writes through a null pointer: the call dies of a segmentation
// fault, as a probe that trusts a field it never checked would.
#include <cstdint>

#include "plugins/common/server_probe_info.h"

namespace {
// Volatile, so that the compiler keeps the write it could otherwise prove undefined.
int* volatile nowhere = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    *nowhere = 1;
    return ZENT_YES;
}
