// The plug-in's one export and its start-up when it is loaded.
//
// The plug-in exports ZENTIsMyType and nothing else. In particular it offers no
// default-construction entry of the database layer's set-up class (CNmDb3Setup): nothing
// in the kit or the console calls one, and offering it would make the probe import the
// database library, so that the plug-in could not be loaded where the console's database
// layer is absent, for no use.
#include "plugins/common/extension_startup.h"
#include "plugins/common/probe_frame.h"
#include "plugins/gtypeorvik/orvik_probe.h"

namespace {

ZENT_EXTENSION_MODULE(g_orvikModule);

ProbeOutcome DecideWithTheExportSettings(const ProbeRequest& request) {
    return OrvikProbe(request, kOrvikSettings);
}

}  // namespace

ZENT_PLUGIN_EXPORT std::int32_t ZENTAPI ZENTIsMyType(ServerProbeInfo* info) {
    return ZentAnswerProbe(info, &DecideWithTheExportSettings);
}
