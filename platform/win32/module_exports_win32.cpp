// Reading a module file's exports without loading it reads the stand-in's module format
// and is Linux-only; on Windows every call says so.
#include "platform/win32/module_exports.h"

namespace {

constexpr char kLinuxOnly[] = "reading a module file's exports is offered on Linux only";

}  // namespace

bool ZentReadModuleExports(const std::string&, std::vector<ZentModuleExport>*, std::string* error) {
    *error = kLinuxOnly;
    return false;
}

bool ZentModuleFileComplete(const std::string&, std::string*) {
    return true;  // the system's loader checks the file itself and gives its own reason
}

bool ZentModuleImageComplete(const std::string&, std::string*) {
    return true;
}

bool ZentParseModuleExports(const std::string&, std::vector<ZentModuleExport>*,
                            std::string* error) {
    *error = kLinuxOnly;
    return false;
}
