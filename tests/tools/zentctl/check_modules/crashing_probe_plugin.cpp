// A plug-in whose probe writes where nothing is mapped: the call dies of a segmentation
// fault, as a probe that follows a pointer it never checked would.
#include <cstdint>

#include "plugins/common/server_probe_info.h"

namespace {
// In the first page, which is never mapped (and not null, which a sanitizer build would
// report and exit on before the fault). Volatile, so that the compiler keeps the write.
int* volatile nowhere = reinterpret_cast<int*>(16);
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ZENTIsMyType(ServerProbeInfo*) {
    *nowhere = 1;
    return ZENT_YES;
}
