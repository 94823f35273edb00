// What the suites that run under wine share: the kit's files beside the test programs,
// the agents' addresses from the environment, and a plug-in loaded as the console loads it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/windef.h"
#include "plugins/common/server_probe_info.h"

namespace wine_test {

// The Windows path of a file of the build's bin\ folder (the kit's DLLs and programs),
// found from this program's own place (tests\ beside bin\).
std::string KitFile(const std::string& name);

// The value of an environment variable the CTest fixtures set, or "" when unset.
std::string Setting(const char* name);

// The whole content of a file, in binary ("" when it cannot be read).
std::string ReadBinary(const std::string& windowsPath);

// A probe plug-in loaded with LoadLibraryA and its ZENTIsMyType bound by name.
class Plugin {
  public:
    explicit Plugin(const std::string& windowsPath);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return probe_ != nullptr; }
    // Asks about the server `server` (a dotted address) with the read community given, as
    // a console does: object id 4711, no separate address.
    std::int32_t Probe(const std::string& server, const std::string& community) const;

  private:
    HMODULE module_ = nullptr;
    ZENTIsMyTypeProc probe_ = nullptr;
};

}  // namespace wine_test
