// What the engine suites (on Linux and under wine) hand the engine: a target that owns a
// copy of its community, and a callback that records what the engine reports.
#pragma once

#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"

namespace zent_test {

// A target on address with its own copy of the community.
struct Target {
    std::string community;
    SnmpTarget target{};
    Target(const std::string& address, const std::string& communityText, LONG timeout,
           DWORD retries)
        : community(communityText) {
        target.address = inet_addr(address.c_str());
        target.timeout = timeout;
        target.retries = retries;
        target.communityKind = 2;
        target.community = reinterpret_cast<BYTE*>(community.data());
        target.communityLength = static_cast<SHORT>(community.size());
    }
};

// Records every callback. The final response (status 0) is kept and released at the end.
struct Recorder {
    std::vector<LONG> statuses;
    SnmpPdu* response = nullptr;
    int responses = 0;
    // Optional reaction, run after recording.
    void (*react)(Recorder*, LONG status, SnmpRequestContext* context) = nullptr;
    int reactions = 0;

    SnmpCallback callback{&Recorder::Callback, reinterpret_cast<DWORD_PTR>(this)};

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() {
        if (response)
            snmp_pdu_free(response);
    }
    int Count(LONG status) const {
        int n = 0;
        for (LONG s : statuses)
            n += s == status;
        return n;
    }
    static void Callback(LONG status, SnmpTarget*, SnmpRequestContext* context, SnmpPdu* response,
                         DWORD_PTR user) {
        Recorder* self = reinterpret_cast<Recorder*>(user);
        self->statuses.push_back(status);
        if (response != nullptr) {
            ++self->responses;
            if (self->response)
                snmp_pdu_free(self->response);
            self->response = response;
        }
        if (self->react)
            self->react(self, status, context);
    }
};

}  // namespace zent_test
