// The reader of a module file's exported names and the check of its length against its
// headers: the file comes from whoever built the plug-in, so every offset and size in it
// is untrusted.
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
    // The length check the loader makes first reads the same untrusted headers.
    std::string incomplete;
    if (!ZentModuleImageComplete(image, &incomplete) &&
        incomplete.rfind("not a complete shared object: ", 0) != 0) {
        __builtin_trap();  // an incomplete image is refused with its two lengths
    }
    return 0;
}
