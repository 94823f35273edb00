/*
 * Binds a plug-in's probe function for the life of a wrapper object, and builds the records to
 * pass to it. A failed load or a missing export leaves the pointer null, so check ok() before
 * Probe(), which calls through it.
 */
#include "tests/support/probe_plugin.h"

#include <algorithm>
#include <cstring>

namespace zent_test {

ProbePlugin::ProbePlugin(const std::string& path, AtEnd atEnd)
    : module_(ZentLoadHostLibrary(path.c_str())), atEnd_(atEnd) {
    if (module_ != nullptr) {
        const FARPROC proc = GetProcAddress(module_, "ZENTIsMyType");
        probe_ = reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
    }
}

ProbePlugin::~ProbePlugin() {
    if (module_ != nullptr && atEnd_ == AtEnd::kUnload) {
        FreeLibrary(module_);
    }
}

namespace {

void Put(char* slot, std::size_t width, const std::string& text) {
    std::memset(slot, 0, width);
    // At most width - 1 bytes go over the zeroed slot, so the text stays terminated: a 16-byte
    // slot keeps 15 characters.
    std::memcpy(slot, text.data(), std::min(width - 1, text.size()));
}

}  // namespace

ServerProbeInfo MakeRecord(const std::string& serverName, const std::string& ipAddr,
                           const std::string& getCommunity, const std::string& setCommunity) {
    ServerProbeInfo info;
    // Members not set below hold 0xa5 bytes, so a plug-in that counts on zeroed memory does not
    // get it.
    std::memset(&info, 0xa5, sizeof info);
    info.Oid = 4711;
    Put(info.szIpAddr, sizeof info.szIpAddr, ipAddr);
    Put(info.szServerName, sizeof info.szServerName, serverName);
    Put(info.szSetCommunity, sizeof info.szSetCommunity, setCommunity);
    Put(info.szGetCommunity, sizeof info.szGetCommunity, getCommunity);
    return info;
}

}  // namespace zent_test
