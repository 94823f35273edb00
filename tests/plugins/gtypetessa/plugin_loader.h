// The TESSA plug-in as the console sees it: a shared object loaded by path whose
// ZENTIsMyType is bound by name, and probe records built as the console fills them.
#pragma once

#include <string>

#include "platform/win32/module.h"
#include "plugins/common/server_probe_info.h"

namespace tessa_test {

// Path of the built plug-in (build/lib/gtypetessa.so).
std::string PluginPath();

// A loaded plug-in; unloaded when the object goes.
class LoadedPlugin {
  public:
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool ok() const { return probe_ != nullptr; }
    std::int32_t Probe(ServerProbeInfo* info) const { return probe_(info); }
    ZENTIsMyTypeProc probe() const { return probe_; }

  private:
    HMODULE module_ = nullptr;
    ZENTIsMyTypeProc probe_ = nullptr;
};

// A record with the given texts (cut to their slots) and console bytes that are not zero.
ServerProbeInfo MakeRecord(const std::string& serverName, const std::string& ipAddr,
                           const std::string& getCommunity,
                           const std::string& setCommunity = "private");

}  // namespace tessa_test
