// The TESSA plug-in as the console sees it: a shared object loaded by path whose
// ZENTIsMyType is bound by name, and probe records built as the console fills them.
#pragma once

#include <string>

#include "tests/support/probe_plugin.h"

namespace tessa_test {

// Path of the built plug-in (build/lib/gtypetessa.so).
std::string PluginPath();

// A loaded plug-in; unloaded when the object goes.
class LoadedPlugin : public zent_test::ProbePlugin {
  public:
    explicit LoadedPlugin(const std::string& path) : ProbePlugin(path, AtEnd::kUnload) {}
};

using zent_test::MakeRecord;

}  // namespace tessa_test
