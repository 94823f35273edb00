// Shared set-up of the table reader and transaction suites: real agents on this
// executable's loopback addresses (127.0.0.25 - 127.0.0.29), a scripted responder for what
// they will not do, and HostMgt objects configured as the probes configure them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "snmplib/host/host_mgt.h"
#include "tests/support/agent_environment.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/udp_responder.h"

namespace table_test {

constexpr const char* kSimAddress = "127.0.0.25";        // snmpsimd: the table data files
constexpr const char* kSnmpdAddress = "127.0.0.26";      // Net-SNMP snmpd, writable variables
constexpr const char* kResponderAddress = "127.0.0.27";  // the scripted responder
constexpr const char* kOtherAddress = "127.0.0.28";      // the responder's second address
constexpr const char* kSilentAddress = "127.0.0.29";     // nothing listens here

// The table every data file holds (three columns), and its columns' names.
constexpr const char* kTable = "1.3.6.1.4.1.59081.2.18.22.1.2.10";
inline std::string Column(int column, const std::string& instance) {
    return std::string(kTable) + ".1." + std::to_string(column) + "." + instance;
}

inline std::vector<std::string> Strings(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        out.emplace_back(list.GetNext(pos));
    }
    return out;
}

inline void Fill(CStringList* list, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        list->AddTail(item.c_str());
    }
}

class TableAgentTest : public ::testing::Test {
  protected:
    void SetUp() override { ZENT_REQUIRE_AGENTS(); }
    void TearDown() override { responder_.Stop(); }

    // A HostMgt as the probes configure it; community reads, "private" writes.
    std::unique_ptr<HostMgt> Host(const char* address, const char* community, int timeout = 2,
                                  int retries = 0) {
        auto host = std::make_unique<HostMgt>(1);
        EXPECT_EQ(host->SetHost(address, "", 1, community, "private", 0, timeout, retries, 1),
                  HOST_OK);
        return host;
    }

    zent_test::TempPrefix prefix_;
    zent_test::UdpResponder responder_;
};

}  // namespace table_test

// Starts the fixture's scripted responder on kResponderAddress with script; a failure to
// bind ends the test (skipped when port 161 needs a privilege, outside CI).
#define TABLE_SERVE(script)                                                                 \
    do {                                                                                    \
        std::string why_;                                                                   \
        bool denied_ = false;                                                               \
        if (!responder_.Start(::table_test::kResponderAddress, ::table_test::kOtherAddress, \
                              script, &why_, &denied_)) {                                   \
            if (denied_)                                                                    \
                ZENT_SKIP_OR_FAIL(why_);                                                    \
            FAIL() << why_;                                                                 \
        }                                                                                   \
    } while (0)
