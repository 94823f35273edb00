// Shared set-up of the event client suites: a private prefix whose settings point the
// client at a scripted event daemon on loopback, and WinSock started for the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nms/event/event_client.h"
#include "tests/support/event_daemon.h"
#include "tests/support/temp_prefix.h"

namespace event_test {

// Loopback addresses of the event suites (see tests/support/agent_peers.h).
constexpr char kDaemonAddress[] = "127.0.0.30";

class EventClientTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the daemon with `script` and writes the settings that lead to it. The reply
    // time-out is `timeout` (text, as in the INI file); the daemon host and TCP port are
    // the daemon's unless given.
    void StartDaemon(zent_test::DaemonScript script, const std::string& timeout = "2",
                     int receiveBuffer = 0);
    void WriteSettings(const std::string& host, const std::string& tcpPort,
                       const std::string& timeout);

    // Registers over TCP with `mode`, leaving the connection in sock_.
    LONG Register(SHORT mode, DWORD* registrationId, const char* appName = "snmp_api");

    // A socket record for TCP with nothing set.
    static NmsSocket FreshSocket(LONG protocol = IPPROTO_TCP);

    zent_test::TempPrefix prefix_;
    zent_test::EventDaemon daemon_;
    NmsSocket sock_ = FreshSocket();
};

// A script that answers every message with an accepting reply: result 1000 + index,
// second result 2000 + index.
zent_test::DaemonScript AcceptEverything();

// Waits until the socket is readable (up to timeoutMs); false on time-out.
bool WaitReadable(SOCKET s, int timeoutMs);

}  // namespace event_test
