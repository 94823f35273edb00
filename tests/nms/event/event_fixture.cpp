/*
 * Starts WinSock and empties the send queue for each test, runs a scripted event daemon, and
 * writes the INI files that lead the client to it. StartDaemon comes before Register: it starts
 * the daemon, then passes the daemon's port to WriteSettings. Register leaves the connection in
 * sock_, which the tests use directly and TearDown closes.
 */
#include "tests/nms/event/event_fixture.h"
#include "platform/win32/fixed_text.h"

#include <cstring>

namespace event_test {

using zent_test::DaemonMessage;
using zent_test::DaemonReply;
using zent_test::DaemonWrite;

void EventClientTest::SetUp() {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    nms_queue_clear();
}

void EventClientTest::TearDown() {
    // Zero is what FreshSocket leaves, and the client also sets it when it closes a wedged
    // connection, so neither value is a handle to close.
    if (sock_.Socket != 0 && sock_.Socket != INVALID_SOCKET) {
        closesocket(sock_.Socket);
    }
    nms_queue_clear();
    daemon_.Stop();
    WSACleanup();
}

void EventClientTest::WriteSettings(const std::string& host, const std::string& tcpPort,
                                    const std::string& timeout) {
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                          "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\nUSERNAME=operator\n"
                          "[SNMP Setup]\nNM_EVENTD_TCP_PORT=" +
                              tcpPort + "\nNM_EVENTD_TMO=" + timeout + "\n");
    prefix_.MakeDir("drive_c/ZENT/DATABASE");
    prefix_.WriteFile("drive_c/ZENT/DATABASE/DISTINFO.INI",
                      "[Eventd Setup]\nNM_EVENTD_HOST=" + host + "\n");
}

void EventClientTest::StartDaemon(zent_test::DaemonScript script, const std::string& timeout,
                                  int receiveBuffer) {
    std::string why;
    ASSERT_TRUE(daemon_.Start(kDaemonAddress, std::move(script), &why, 0, 0, receiveBuffer)) << why;
    WriteSettings(kDaemonAddress, std::to_string(daemon_.TcpPort()), timeout);
}

LONG EventClientTest::Register(SHORT mode, DWORD* registrationId, const char* appName) {
    NmsRegisterRequest request{};
    request.ReplyMode = mode;
    request.ClientId = 77;
    zent_text::PutFixed(request.AppName, appName);
    // The handle held before is overwritten, not closed, so a test that registers twice closes the
    // first one itself.
    sock_ = FreshSocket();
    return nms_event_register(&sock_, &request, registrationId);
}

NmsSocket EventClientTest::FreshSocket(LONG protocol) {
    NmsSocket sock;
    std::memset(&sock, 0, sizeof sock);
    sock.Protocol = protocol;
    return sock;
}

zent_test::DaemonScript AcceptEverything() {
    return [](const DaemonMessage& message, int index) {
        return std::vector<DaemonWrite>{
            {DaemonReply(message.sequence, NMS_REPLY_ACCEPTED, 1000 + index, 0, 2000 + index)}};
    };
}

bool WaitReadable(SOCKET s, int timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<int>(s), &readable);
    // 1500 ms becomes 1 s and 500000 microseconds, which keeps the second part below one million.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit) == 1;
}

}  // namespace event_test
