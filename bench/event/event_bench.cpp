// The event client's message path: an entry list framed, converted, queued, sent to the
// scripted daemon on loopback, and its reply received, reassembled and converted. Prints
// messages per second and the bytes copied into queued blocks per message (one copy of the
// 916-byte message into its block is all the queue may make).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "nms/event/event_client.h"
#include "tests/support/event_daemon.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr const char* kDaemonAddress = "127.0.0.35";

std::vector<zent_test::DaemonWrite> Accept(const zent_test::DaemonMessage& m, int) {
    return {{zent_test::DaemonReply(m.sequence, NMS_REPLY_ACCEPTED, 1, 0, 2)}};
}

void BM_EntryListRoundTrip(benchmark::State& state) {
    zent_test::TempPrefix prefix;
    zent_test::EventDaemon daemon;
    std::string why;
    if (!daemon.Start(kDaemonAddress, &Accept, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                         "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n[SNMP Setup]\n"
                         "NM_EVENTD_TCP_PORT=" +
                             std::to_string(daemon.TcpPort()) + "\nNM_EVENTD_TMO=5\n");
    prefix.MakeDir("drive_c/ZENT/DATABASE");
    prefix.WriteFile("drive_c/ZENT/DATABASE/DISTINFO.INI",
                     std::string("[Eventd Setup]\nNM_EVENTD_HOST=") + kDaemonAddress + "\n");
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    NmsSocket sock{};
    sock.Protocol = IPPROTO_TCP;
    NmsRegisterRequest registration{};
    std::strcpy(registration.AppName, "bench");
    DWORD id = 0;
    if (nms_event_register(&sock, &registration, &id) != NMS_OK) {
        state.SkipWithError("registration failed");
        WSACleanup();
        return;
    }
    NmsEntryListRequest request{};
    request.Count = 3;
    const std::uint64_t copiedBefore = nms_queue_bytes_copied();
    std::int64_t messages = 0;
    for (auto _ : state) {
        request.ReplyMode = 0;
        if (nms_event_send_list(&sock, &request, id) != NMS_OK) {
            state.SkipWithError("entry list failed");
            break;
        }
        ++messages;
    }
    const double copied = static_cast<double>(nms_queue_bytes_copied() - copiedBefore);
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.counters["copied bytes/message"] =
        messages > 0 ? copied / static_cast<double>(messages) : 0.0;
    state.counters["message bytes"] = NMS_ENTRY_LIST_MESSAGE_SIZE;
    if (sock.Socket != 0) {
        closesocket(sock.Socket);
    }
    nms_queue_clear();
    WSACleanup();
}
BENCHMARK(BM_EntryListRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
