#include "plugins/common/probe_frame.h"

#include <memory>
#include <new>

#include "platform/win32/profile_snapshot.h"

ProbeOutcome RunProbeFrame(const ProbeRequest& request, const ProbeSettings& settings,
                           ProbeQuestions questions) {
    // One call reads its settings (and the value text its raw-mode setting, once per
    // value) from one view of the profile files: the call learns once what other programs
    // changed, each file is read at most once, and a setting changed meanwhile takes effect
    // at the next call.
    ProfileSnapshot settingsView;
    std::unique_ptr<HostMgt> host(new (std::nothrow) HostMgt(1));
    if (!host) {
        return {ZENT_ERROR, "no host manager could be created"};
    }
    constexpr int kTransportUdp = 0;
    constexpr int kCleanupOnDelete = 1;
    // The result is not acted on: a host that cannot be reached shows up as failed
    // questions. It only tells people why.
    const int set = host->SetHost(request.serverName, request.ipAddr, request.oid,
                                  request.getCommunity, request.setCommunity, kTransportUdp,
                                  settings.timeoutSeconds, settings.retries, kCleanupOnDelete);
    ProbeOutcome outcome = questions(*host);
    switch (set) {
        case HOST_ERR_OPEN:
            outcome.reason = "no UDP endpoint could be opened; " + outcome.reason;
            break;
        case HOST_ERR_NOT_FOUND:
            outcome.reason = "the host name is not known; " + outcome.reason;
            break;
        case HOST_ERR_BAD_ADDRESS:
            outcome.reason = "the address is not an IPv4 address; " + outcome.reason;
            break;
        default:
            break;
    }
    return outcome;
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
