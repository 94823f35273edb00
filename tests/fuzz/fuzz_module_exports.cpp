// The reader of a module file's exported names: the file comes from whoever built the
// plug-in, so every offset and size in it is untrusted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/module_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image(reinterpret_cast<const char*>(data), size);
    std::vector<ZentModuleExport> exports;
    std::string error;
    if (ZentParseModuleExports(image, &exports, &error)) {
        for (const ZentModuleExport& e : exports) {
            if (e.name.empty()) {
                __builtin_trap();  // empty names are never listed
            }
        }
    } else if (error.empty() || !exports.empty()) {
        __builtin_trap();  // a refusal always says why and lists nothing
    }
    return 0;
}
