// Shared set-up of the engine suites: an open endpoint in a private prefix, targets on
// the loopback agents, and a callback that records what the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "snmplib/text/value_text.h"
#include "tests/snmplib/engine/engine_addresses.h"
#include "tests/support/engine/pdu_vars.h"
#include "tests/support/temp_prefix.h"

namespace engine_test {

// A target on address with its own copy of the community.
struct Target {
    std::string community;
    SnmpTarget target{};
    Target(const char* address, const std::string& communityText, LONG timeout, DWORD retries)
        : community(communityText) {
        target.address = inet_addr(address);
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

// The variables of a response as (name, display text) pairs.
using zent_test::PduVars;

// A GET/GETNEXT/SET request of the given names.
SnmpPdu* MakeRequest(WORD type, const std::vector<std::string>& names);

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    zent_test::TempPrefix prefix_;
    SnmpEndpoint endpoint_{};
    bool opened_ = false;
};

}  // namespace engine_test
