// The calling frame both probe plug-ins share: a HostMgt pointed at the server of the
// request with the plug-in's settings, the plug-in's questions against it, and the
// clean-up order (every query object before the HostMgt they point into).
#pragma once

#include <string>

#include "plugins/common/probe_request.h"
#include "plugins/common/server_probe_info.h"
#include "snmplib/host/host_mgt.h"

// An answer and how it was reached (for people; the console sees only the answer).
struct ProbeOutcome {
    int answer = ZENT_ERROR;
    std::string reason;
};

// The plug-in's HostMgt settings.
struct ProbeSettings {
    int timeoutSeconds;
    int retries;
};

// The plug-in's questions: asks the agent through `host` and decides. Creates and deletes
// its own query objects; the HostMgt outlives them.
using ProbeQuestions = ProbeOutcome (*)(HostMgt& host);

// Creates a HostMgt with openNow 1 (ZENT_ERROR when it cannot be allocated), calls
// SetHost first form with the request's name, address, object number and communities,
// transport 0, the settings and clean-up flag 1 (its result is ignored: an unreachable
// host shows up as failed questions), runs `questions`, deletes the HostMgt and returns
// the outcome.
ProbeOutcome RunProbeFrame(const ProbeRequest& request, const ProbeSettings& settings,
                           ProbeQuestions questions);

// The body of an exported ZENTIsMyType: reads the record (a null pointer is ZENT_ERROR),
// runs `decide`, and turns anything that escapes it into ZENT_ERROR, so that no exception
// crosses the C boundary and nothing but 0, 1 or 2 is returned.
std::int32_t ZentAnswerProbe(const ServerProbeInfo* info,
                             ProbeOutcome (*decide)(const ProbeRequest& request)) noexcept;

// Marks a plug-in's export: plain C name, visible outside the module (on Windows the
// module's .def file lists it). Use with ZENTAPI, the kit's calling convention.
#define ZENT_PLUGIN_EXPORT extern "C" ZENT_EXPORT
