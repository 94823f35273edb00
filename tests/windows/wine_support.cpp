/*
 * Finds the kit's files from the running test program's own path, reads settings and whole files
 * as strings, and calls a probe plug-in through a pointer bound once at load. A caller tests ok()
 * before Probe, which calls that pointer unchecked. The destructor frees the module, so the
 * pointer is good only while the Plugin lives.
 */
#include "tests/windows/wine_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win32/fixed_text.h"
#include "platform/win32/host_files.h"
#include "platform/win32/module.h"

namespace wine_test {

std::string KitFile(const std::string& name) {
    char program[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    return ZentHostParent(ZentHostParent(std::string(program, length))) + "\\bin\\" + name;
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string ReadBinary(const std::string& windowsPath) {
    std::ifstream in(windowsPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Plugin::Plugin(const std::string& windowsPath) : module_(LoadLibraryA(windowsPath.c_str())) {
    if (module_ != nullptr) {
        probe_ = reinterpret_cast<ZENTIsMyTypeProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "ZENTIsMyType")));
    }
}

Plugin::~Plugin() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

std::int32_t Plugin::Probe(const std::string& server, const std::string& community) const {
    ServerProbeInfo info{};
    info.Oid = 4711;
    zent_text::PutFixed(info.szServerName, server);
    zent_text::PutFixed(info.szSetCommunity, "secret-set");
    zent_text::PutFixed(info.szGetCommunity, community);
    return probe_(&info);
}

}  // namespace wine_test
