// A probe plug-in as the console sees it: a shared object loaded by path whose
// ZENTIsMyType is bound by name, and probe records filled as the console fills them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"

namespace zent_test {

// A loaded plug-in. With kStayLoaded it stays loaded until the process ends, as in the
// console; unloading is then the business of the platform's and the engine's own tests.
class ProbePlugin {
  public:
    enum class AtEnd { kUnload, kStayLoaded };

    ProbePlugin(const std::string& path, AtEnd atEnd);
    ~ProbePlugin();
    ProbePlugin(const ProbePlugin&) = delete;
    ProbePlugin& operator=(const ProbePlugin&) = delete;

    bool ok() const { return probe_ != nullptr; }
    HMODULE module() const { return module_; }
    ZENTIsMyTypeProc probe() const { return probe_; }
    std::int32_t Probe(ServerProbeInfo* info) const { return probe_(info); }

  private:
    HMODULE module_ = nullptr;
    ZENTIsMyTypeProc probe_ = nullptr;
    AtEnd atEnd_;
};

// A record with the given texts (cut to their slots), object number 4711 and console bytes
// that are not zero.
ServerProbeInfo MakeRecord(const std::string& serverName, const std::string& ipAddr,
                           const std::string& getCommunity,
                           const std::string& setCommunity = "private");

}  // namespace zent_test
