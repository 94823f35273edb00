// The ORVIK plug-in as the console sees it: a shared object loaded by path whose
// ZENTIsMyType is bound by name, probe records built as the console fills them, and the
// trace file where the plug-in leaves it.
#pragma once

#include <string>

#include "tests/support/probe_plugin.h"
#include "tests/support/temp_prefix.h"

namespace orvik_test {

// Path of the built plug-in (build/lib/gtypeorvik.so).
std::string PluginPath();

// A loaded plug-in. It stays loaded until the process ends, as in the console: unloading
// a plug-in is the business of the platform's and the engine's own tests.
class LoadedPlugin : public zent_test::ProbePlugin {
  public:
    explicit LoadedPlugin(const std::string& path = PluginPath())
        : ProbePlugin(path, AtEnd::kStayLoaded) {}
};

using zent_test::MakeRecord;

// Gives the prefix a drive g: with the folder Quillmark, where the trace goes; returns the
// trace file's path relative to the prefix root.
std::string PrepareTraceDrive(const zent_test::TempPrefix& prefix);

// The trace the plug-in writes for a call that read the table, with the table object's
// address left out (the text after "pFirmTable = " up to "l\r\n").
std::string ExpectedTrace(const std::string& serverName, const std::string& ipAddr, int oid,
                          int instances, bool yes);
// The trace with the digits of the table object's address removed, to compare with
// ExpectedTrace. Returns "<no address>" when the result line has no decimal address.
std::string WithoutAddress(const std::string& trace);

}  // namespace orvik_test
