#include "plugins/common/probe_frame.h"

#include <memory>
#include <new>

ProbeOutcome RunProbeFrame(const ProbeRequest& request, const ProbeSettings& settings,
                           ProbeQuestions questions) {
    std::unique_ptr<HostMgt> host(new (std::nothrow) HostMgt(1));
    if (!host) {
        return {ZENT_ERROR, "no host manager could be created"};
    }
    constexpr int kTransportUdp = 0;
    constexpr int kCleanupOnDelete = 1;
    host->SetHost(request.serverName, request.ipAddr, request.oid, request.getCommunity,
                  request.setCommunity, kTransportUdp, settings.timeoutSeconds, settings.retries,
                  kCleanupOnDelete);
    return questions(*host);
}

std::int32_t ZentAnswerProbe(const ServerProbeInfo* info,
                             ProbeOutcome (*decide)(const ProbeRequest& request)) noexcept {
    if (info == nullptr) {
        return ZENT_ERROR;
    }
    try {
        const int answer = decide(ReadProbeRequest(*info)).answer;
        return answer == ZENT_YES || answer == ZENT_NO ? answer : ZENT_ERROR;
    } catch (...) {
        return ZENT_ERROR;
    }
}
