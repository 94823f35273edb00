// The plug-in's one export and its start-up when it is loaded.
#include "plugins/common/extension_startup.h"
#include "plugins/common/probe_frame.h"
#include "plugins/gtypetessa/tessa_probe.h"

namespace {

ZENT_EXTENSION_MODULE(g_tessaModule);

ProbeOutcome DecideWithTheExportSettings(const ProbeRequest& request) {
    return TessaProbe(request, kTessaSettings);
}

}  // namespace

ZENT_PLUGIN_EXPORT std::int32_t ZENTAPI ZENTIsMyType(ServerProbeInfo* info) {
    return ZentAnswerProbe(info, &DecideWithTheExportSettings);
}
