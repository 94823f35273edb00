// The trap listener against the scripted event daemon: filter registration in messages of
// ten entries, and traps that snmptrap sends to the daemon forwarded to the listener.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nms/event/event_client.h"
#include "platform/win32/timer.h"
#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/engine/snmp_trap_listen.h"
#include "snmplib/text/snmp_engine_status.h"
#include "tests/snmplib/engine/trap_addresses.h"
#include "tests/support/event_daemon.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_prefix.h"

namespace trap_test {
namespace {

using zent_test::CoderIs;

using zent_test::EngineIs;
using zent_test::EventIs;

using zent_test::DaemonMessage;
using zent_test::DaemonReply;
using zent_test::DaemonWrite;
using zent_test::WireBytes;

// The daemon's usual script: one reply to each message, echoing its sequence number and giving 500
// plus the message's index as registration identifier. The first message, the registration,
// therefore gets 500, which the entry lists must then carry.
std::vector<DaemonWrite> Accept(const DaemonMessage& m, int index) {
    return {{DaemonReply(m.sequence, 1, 500 + index)}};
}

// Gives each test its own scripted daemon and a private prefix whose settings lead the listener to
// it. Tests that let the listener run put it in blocking mode and drive the daemon from a second
// thread.
class TrapListenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        // The socket library must be started before the daemon or the listener opens a socket.
        // TearDown releases it last for the same reason.
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        std::string why;
        ASSERT_TRUE(daemon_.Start(kDaemonAddress, &Accept, &why)) << why;
        // The daemon's port is known only once it has started, so the settings are written after
        // it.
        WriteSettings(kDaemonAddress, daemon_.TcpPort());
        // In queued mode the listener registers its filters and returns, which lets a test inspect
        // the messages. Blocking mode stays in the call until the endpoint is closed or the
        // connection fails.
        endpoint_.mode = SNMP_MODE_QUEUED;
    }
    void TearDown() override {
        // A socket of 0 means there is nothing to close: it was not opened, or was closed during
        // the test. Tests that return early on an ASSERT rely on this clean-up too.
        if (endpoint_.socket != 0) {
            closesocket(endpoint_.socket);
        }
        if (filters_ != nullptr) {
            nms_snmp_filter_free(filters_);
        }
        daemon_.Stop();
        WSACleanup();
    }
    // The address is spread over two files: the console settings hold the port and name the
    // database directory, and DISTINFO.INI in that directory holds the host. Calling it again
    // points the next listener somewhere else.
    void WriteSettings(const std::string& host, int port) {
        prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI",
                              "[Setup]\nDatabase Path=C:\\ZENT\\DATABASE\n[SNMP Setup]\n"
                              "NM_EVENTD_TCP_PORT=" +
                                  std::to_string(port) + "\nNM_EVENTD_TMO=5\n");
        // This is the directory that the settings call C:\ZENT\DATABASE, seen from the host
        // system. It has to exist before DISTINFO.INI is written into it.
        prefix_.MakeDir("drive_c/ZENT/DATABASE");
        prefix_.WriteFile("drive_c/ZENT/DATABASE/DISTINFO.INI",
                          "[Eventd Setup]\nNM_EVENTD_HOST=" + host + "\n");
    }
    zent_test::TempPrefix prefix_;
    zent_test::EventDaemon daemon_;
    SnmpEndpoint endpoint_{};
    SnmpTrapFilterNode* filters_ = nullptr;
    std::vector<std::string> texts_;
};

TEST_F(TrapListenTest, TwentyThreeItemsGoOutAsTenTenAndThree) {
    for (int i = 0; i < 23; ++i) {
        // Kinds run from 1 to 6 and start over: item 0 has kind 1, item 5 kind 6 and item 6 kind 1
        // again. Kinds 1 to 3 carry text, 4 to 6 a number.
        const LONG kind = i % 6 + 1;
        SnmpTrapFilterItem item{kind, 100 + i, nullptr, 0};
        const DWORD number = 0x01020300u + static_cast<DWORD>(i);
        // Text and number live for one turn of the loop, yet the list is sent after it. The test
        // thus depends on nms_snmp_filter_add keeping the data and not the pointer.
        std::string text = "item " + std::to_string(i);
        if (kind <= 3) {
            item.data = text.c_str();
            item.length = static_cast<LONG>(text.size());
        } else {
            item.data = &number;
            item.length = sizeof number;
        }
        ASSERT_THAT(nms_snmp_filter_add(&filters_, &item), EngineIs(NMS_SNMP_OK));
    }
    ASSERT_THAT(nms_snmp_trap_listen(&endpoint_, filters_, 8, nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_NE(endpoint_.socket, 0u);

    // One registration and three entry lists make four messages. The wait is needed because the
    // listener can return before the daemon has taken in the last one.
    ASSERT_TRUE(daemon_.WaitForMessages(4, 5000));
    const auto messages = daemon_.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].type, NMS_MSG_REGISTER);
    EXPECT_EQ(messages[0].Text(25, 33), "snmp_api");
    const int counts[] = {10, 10, 3};
    // Runs on across the three messages, so entry 0 of the second message is compared with item
    // 10.
    int item = 0;
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const DaemonMessage& list = messages[1 + m];
        EXPECT_EQ(list.type, NMS_MSG_ENTRY_LIST);
        EXPECT_EQ(list.replyMode, 0);
        EXPECT_EQ(list.registrationId, 500);
        EXPECT_EQ(list.supplied, 0xFFFF);
        EXPECT_EQ(list.U32(0), 500u) << "the registration identifier of the reply";
        EXPECT_EQ(list.U32(4), 0xFFFFFFFFu);
        EXPECT_EQ(list.U16(8), 17);
        EXPECT_EQ(list.U16(10), 1);
        // The registration kind handed to the listener, 8 here, is repeated in every list.
        EXPECT_EQ(list.U16(12), 8);
        // A wrong count has to stop the test here, because the loop below uses it to find entries
        // in the message.
        ASSERT_EQ(list.U16(14), counts[m]);
        for (int e = 0; e < counts[m]; ++e, ++item) {
            SCOPED_TRACE(item);
            // Entries follow a head of 16 bytes and take 88 bytes each, so the third one starts at
            // 16 + 2 * 88 = 192.
            const std::size_t base = 16 + 88 * static_cast<std::size_t>(e);
            const int kind = item % 6 + 1;
            const bool text = kind <= 3;
            EXPECT_EQ(list.U16(base + 2), 100 + item);
            EXPECT_EQ(list.U16(base + 4), text ? 1 : 0);
            // The length excludes a closing zero: "item 1" counts 6 and "item 12" counts 7.
            // Numbers are four bytes long.
            EXPECT_EQ(list.U16(base + 6), text ? ("item " + std::to_string(item)).size() : 4u);
            EXPECT_EQ(list.U16(base + 8), kind);
            for (std::size_t zero = 10; zero < 20; zero += 2) {
                EXPECT_EQ(list.U16(base + zero), 0);
            }
            // The number travels as its four data bytes were in memory, converted as a u32.
            EXPECT_EQ(list.U32(base + 20), text ? 0u : 0x01020300u + item);
            EXPECT_EQ(list.Text(base + 24, 64), text ? "item " + std::to_string(item) : "");
        }
    }
}

// Having no filters does not skip the second step: the list message still goes out, with a count
// of 0. Tests that wait for two messages before forwarding a trap build on this.
TEST_F(TrapListenTest, WithoutFiltersOneEmptyMessageIsSent) {
    ASSERT_THAT(nms_snmp_trap_listen(&endpoint_, nullptr, 0, nullptr), EngineIs(NMS_SNMP_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(2, 5000));
    EXPECT_EQ(daemon_.Messages()[1].U16(14), 0);
    EXPECT_EQ(daemon_.Messages()[1].U16(12), 0);
}

// What a callback saw, reached through the user value of SnmpCallback and read after the listener
// has returned. A trap kept here belongs to the test, which frees it.
struct Heard {
    std::vector<LONG> statuses;
    SnmpPdu* trap = nullptr;
    SnmpTarget target{};
    std::string community;
};

void OnTrap(LONG status, SnmpTarget* target, SnmpRequestContext* context, SnmpPdu* pdu,
            DWORD_PTR user) {
    auto* heard = reinterpret_cast<Heard*>(user);
    heard->statuses.push_back(status);
    // Failures are reported through the same callback without a PDU, and then the target is null
    // as well. It may therefore be read only inside this branch.
    if (pdu != nullptr) {
        heard->trap = pdu;
        // The copied target still points at the listener's community bytes, which need not outlast
        // the call. That is why the text is copied into a string of its own.
        heard->target = *target;
        heard->community.assign(reinterpret_cast<const char*>(target->community),
                                target->communityLength);
    }
    nms_snmp_close(context->endpoint);  // one trap is enough: end the listener's loop
}

TEST_F(TrapListenTest, TrapSentToTheDaemonReachesTheListener) {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    daemon_.SetForwardDatagrams(true);
    // The listener blocks the test's thread, so the trap has to come from another one. Two
    // messages, the registration and the entry list, must have arrived before it is sent.
    std::thread sender([&] {
        // Once the registration is complete, snmptrap sends to the daemon's UDP port.
        if (!daemon_.WaitForMessages(2, 10000)) {
            return;
        }
        const std::string command =
            "snmptrap -v1 -c watch -M /nonexistent -m '' udp:" + std::string(kDaemonAddress) + ":" +
            std::to_string(daemon_.UdpPort()) +
            " 1.3.6.1.4.1.99.7 10.9.8.7 6 17 4321 1.3.6.1.2.1.1.5.0 s forwarded"
            " 1.3.6.1.2.1.2.2.1.1.3 i 3";
        EXPECT_EQ(std::system(command.c_str()), 0);
    });
    Heard heard;
    SnmpCallback callback{&OnTrap, reinterpret_cast<DWORD_PTR>(&heard)};
    const LONG result = nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback);
    // The join comes before the first ASSERT that can leave the function; destroying a thread that
    // is still joinable would end the whole program.
    sender.join();
    EXPECT_THAT(result, EngineIs(NMS_SNMP_OK));
    ASSERT_EQ(heard.statuses, std::vector<LONG>{NMS_SNMP_OK});
    ASSERT_NE(heard.trap, nullptr);
    EXPECT_EQ(heard.community, "watch");
    // The address is the agent address written inside the trap, not the loopback address the
    // datagram came from.
    EXPECT_EQ(heard.target.address, inet_addr("10.9.8.7"));

    // The same PDU as the datagram snmptrap sent, decoded directly.
    ASSERT_EQ(daemon_.Datagrams().size(), 1u);
    const auto datagram = daemon_.Datagrams()[0];
    SnmpMessage* message = nullptr;
    ASSERT_EQ(snmp_message_decode(datagram.data(), static_cast<DWORD>(datagram.size()), &message),
              SNMP_CODER_OK);
    SnmpPdu* direct = nullptr;
    ASSERT_THAT(snmp_pdu_decode(message->pdu, message->pduLength, &direct), CoderIs(SNMP_CODER_OK));
    SnmpPdu* got = heard.trap;
    EXPECT_EQ(got->type, SNMP_PDU_TRAP);
    EXPECT_EQ(snmp_oid_compare(got->enterprise, direct->enterprise), 0);
    const DWORD enterprise[] = {1, 3, 6, 1, 4, 1, 99, 7};
    // The count is asserted first because the comparison below reads eight components from both
    // sides.
    ASSERT_EQ(got->enterprise->count, 8);
    EXPECT_EQ(std::memcmp(got->enterprise->components, enterprise, sizeof enterprise), 0);
    EXPECT_EQ(got->genericTrap, 6);
    EXPECT_EQ(got->specificTrap, 17);
    EXPECT_EQ(got->timeStamp, 4321u);
    EXPECT_EQ(snmp_pdu_count(got), 2u);
    ASSERT_EQ(snmp_pdu_count(direct), 2u);
    const SnmpVarBind* a = got->first;
    const SnmpVarBind* b = direct->first;
    // Both lists were checked to hold two variables, so the loop reaches the end of each and no
    // difference in length goes unnoticed.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        EXPECT_EQ(snmp_oid_compare(a->name, b->name), 0);
        EXPECT_EQ(a->value.type, b->value.type);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->first->value.octets->bytes),
                          got->first->value.octets->length),
              "forwarded");
    EXPECT_EQ(got->last->value.signedValue, 3);
    // The message, the PDU decoded from it and the trap from the callback are three separate
    // objects, and each has its own call to free it.
    snmp_pdu_free(direct);
    snmp_message_free(message);
    nms_snmp_free_pdu(got);
}

TEST_F(TrapListenTest, DaemonClosingTheConnectionEndsTheListenerWithItsStatus) {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    // The reply to the entry list comes, then the connection closes.
    daemon_.Stop();
    std::string why;
    ASSERT_TRUE(daemon_.Start(
        kDaemonAddress,
        [](const DaemonMessage& m, int index) {
            // The index counts from 0, so the registration is answered normally and the connection
            // closes after the reply to the second message, the entry list.
            return std::vector<DaemonWrite>{{DaemonReply(m.sequence, 1, 500), 0, index == 1}};
        },
        &why))
        << why;
    // The restarted daemon may have another port, so the old settings could point at nothing.
    WriteSettings(kDaemonAddress, daemon_.TcpPort());
    Heard heard;
    SnmpCallback callback{
        [](LONG status, SnmpTarget* target, SnmpRequestContext*, SnmpPdu* pdu, DWORD_PTR user) {
            auto* h = reinterpret_cast<Heard*>(user);
            h->statuses.push_back(status);
            EXPECT_EQ(target, nullptr);
            EXPECT_EQ(pdu, nullptr);
        },
        reinterpret_cast<DWORD_PTR>(&heard)};
    // The lost connection is told twice, through the callback and as the result, with the same
    // status. The callback must get it exactly once, with neither target nor PDU.
    EXPECT_THAT(nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback),
                EventIs(NMS_EVENT_ERR_CLOSED));
    EXPECT_EQ(heard.statuses, std::vector<LONG>{NMS_EVENT_ERR_CLOSED});
}

TEST_F(TrapListenTest, RefusalsOfTheListenerAndTheFilterHelpers) {
    SnmpTrapFilterItem good{1, 5, "x", 1};
    ASSERT_THAT(nms_snmp_filter_add(&filters_, &good), EngineIs(NMS_SNMP_OK));
    // A callback structure whose function is null counts as no callback, just like a null pointer.
    SnmpCallback none{nullptr, 0};
    SnmpEndpoint notify{};
    notify.mode = SNMP_MODE_NOTIFY;
    SnmpEndpoint blocking{};
    blocking.mode = SNMP_MODE_BLOCKING;
    struct Case {
        const char* name;
        SnmpEndpoint* endpoint;
        const SnmpTrapFilterNode* filters;
        WORD kind;
        const SnmpCallback* callback;
        LONG expected;
    };
    // In each row everything ahead of the wrong argument is valid. The kind 9 row uses the queued
    // endpoint, which needs no callback, so the missing callback cannot be what is refused.
    const Case cases[] = {
        {"no endpoint", nullptr, filters_, 7, nullptr, NMS_SNMP_ERR_NO_ENDPOINT},
        {"mode 4", &notify, filters_, 7, nullptr, NMS_SNMP_ERR_MODE},
        {"mode 1 without a callback", &blocking, filters_, 7, nullptr, NMS_SNMP_ERR_NO_CALLBACK},
        {"mode 1 without a callback function", &blocking, filters_, 7, &none,
         NMS_SNMP_ERR_NO_CALLBACK},
        {"registration kind 9", &endpoint_, filters_, 9, nullptr, NMS_SNMP_ERR_REGISTRATION_KIND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(nms_snmp_trap_listen(c.endpoint, c.filters, c.kind, c.callback),
                    EngineIs(c.expected));
    }
    EXPECT_EQ(daemon_.Connections(), 0) << "refused before connecting";

    // A list holding an item of an unknown kind (not made by the helper) closes the socket.
    SnmpTrapFilterNode bad{{9, 1, nullptr, 0}, nullptr};
    SnmpTrapFilterNode head{good, &bad};
    EXPECT_THAT(nms_snmp_trap_listen(&endpoint_, &head, 7, nullptr),
                EngineIs(NMS_SNMP_ERR_BAD_FILTER_ITEM));
    EXPECT_EQ(endpoint_.socket, 0u);

    // No daemon where the settings point.
    WriteSettings(kClosedAddress, daemon_.TcpPort());
    // The port is the daemon's real one, but nothing listens on this address, so connecting fails
    // and the status names that step.
    EXPECT_THAT(nms_snmp_trap_listen(&endpoint_, nullptr, 0, nullptr),
                EngineIs(NMS_SNMP_ERR_EVENTD_CONNECT));

    // The helpers.
    const SnmpTrapFilterItem badItems[] = {{0, 1, "x", 1},     {7, 1, "x", 1},
                                           {1, -1, "x", 1},    {1, 0x10000, "x", 1},
                                           {4, 1, nullptr, 4}, {1, 1, "x", -1}};
    // The kinds 0 and 7 lie just outside 1 to 6, and the codes -1 and 0x10000 just outside 16
    // bits, the width they have in the message. The last two are missing data with a length of 4
    // and a negative length.
    for (const SnmpTrapFilterItem& item : badItems) {
        EXPECT_THAT(nms_snmp_filter_add(&filters_, &item), EngineIs(NMS_SNMP_ERR_BAD_FILTER_ITEM));
    }
    EXPECT_THAT(nms_snmp_filter_add(&filters_, nullptr), EngineIs(NMS_SNMP_ERR_BAD_FILTER_ITEM));
    EXPECT_THAT(nms_snmp_filter_add(nullptr, &good), EngineIs(NMS_SNMP_ERR_BAD_FILTER_ITEM));
    EXPECT_THAT(nms_snmp_filter_free(nullptr), EngineIs(NMS_SNMP_ERR_NO_FILTER_LIST));
    EXPECT_EQ(filters_->next, nullptr) << "refused items are not added";
}

TEST_F(TrapListenTest, ShortNumericAndLongTextItemsStayWithinTheirData) {
    const BYTE two[2] = {0xAB, 0xCD};
    const std::string longText(100, 't');
    // The items are a number with fewer than four bytes, a text longer than its field, and a text
    // with a zero byte inside. All three fit in one message.
    const SnmpTrapFilterItem items[] = {{5, 1, two, 2},
                                        {2, 2, longText.data(), static_cast<LONG>(longText.size())},
                                        {3, 3, "abc\0def", 7}};
    for (const auto& item : items) {
        ASSERT_THAT(nms_snmp_filter_add(&filters_, &item), EngineIs(NMS_SNMP_OK));
    }
    ASSERT_THAT(nms_snmp_trap_listen(&endpoint_, filters_, 7, nullptr), EngineIs(NMS_SNMP_OK));
    ASSERT_TRUE(daemon_.WaitForMessages(2, 5000));
    const DaemonMessage list = daemon_.Messages()[1];
    EXPECT_EQ(list.U16(16 + 6), 2);
    // Only the two bytes the item has; the rest of the number stays 0.
    EXPECT_EQ(list.U32(16 + 20), 0x0000CDABu);
    // The second entry starts at 16 + 88. Of the 100 characters 63 arrive, which leaves the last
    // byte of the 64-byte field for the closing zero.
    EXPECT_EQ(list.Text(16 + 88 + 24, 64), std::string(63, 't'));
    // The item is 7 bytes long, but its text reads back only up to the zero byte in the middle.
    EXPECT_EQ(list.Text(16 + 176 + 24, 64), "abc");
}

TEST_F(TrapListenTest, TwentyItemsEndWithAMessageOfNoEntries) {
    // Whenever ten entries are present a message goes; the rest goes at the end, also when
    // nothing is left, so the last message always holds fewer than ten.
    for (int i = 0; i < 20; ++i) {
        SnmpTrapFilterItem item{1, 100 + i, "x", 1};
        ASSERT_THAT(nms_snmp_filter_add(&filters_, &item), EngineIs(NMS_SNMP_OK));
    }
    ASSERT_THAT(nms_snmp_trap_listen(&endpoint_, filters_, 7, nullptr), EngineIs(NMS_SNMP_OK));
    // Four messages are the registration, two full lists and the empty one that closes the series.
    ASSERT_TRUE(daemon_.WaitForMessages(4, 5000));
    const auto messages = daemon_.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].U16(14), 10);
    EXPECT_EQ(messages[2].U16(14), 10);
    EXPECT_EQ(messages[3].U16(14), 0);
    EXPECT_EQ(messages[3].U16(12), 7);
}

// Has snmptrap send one trap to the daemon's UDP port and returns the datagram as it came.
WireBytes TrapDatagram(zent_test::EventDaemon& daemon, const std::string& community) {
    // Earlier datagrams stay in the daemon's list, so the number present beforehand is also the
    // index of the one about to come.
    const std::size_t before = daemon.Datagrams().size();
    const std::string command =
        "snmptrap -v1 -c '" + community +
        "' -M /nonexistent -m '' udp:" + std::string(kDaemonAddress) + ":" +
        std::to_string(daemon.UdpPort()) +
        " 1.3.6.1.4.1.99.7 10.9.8.7 6 17 4321 1.3.6.1.2.1.1.5.0 s forwarded";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // A version 1 trap is not acknowledged, so snmptrap can end before the daemon has read the
    // datagram. Its exit status alone does not show that it arrived.
    if (!daemon.WaitForDatagrams(before + 1, 10000)) {
        ADD_FAILURE() << "snmptrap's datagram never came";
        return {};
    }
    return daemon.Datagrams()[before];
}

// Waits until the listener's registration is complete and its last reply written.
bool RegistrationDone(zent_test::EventDaemon& daemon) {
    if (!daemon.WaitForMessages(2, 10000)) {
        return false;
    }
    // The wait above tells that both messages have arrived, not that the second has been answered.
    // The pause lets that reply go out ahead of anything the test writes to the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

// Set by the daemon's thread and read by the timer callback on the listener's thread, hence
// atomic. The counter is changed in the callback and reset by the test before the timer starts.
std::atomic<bool> forwardStalled{false};
std::atomic<int> ticksWhileStalled{0};

// A timer without a window is delivered when its thread dispatches messages. Ticks are therefore
// counted only while the listener keeps its message loop turning.
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) {
    if (forwardStalled) {
        ++ticksWhileStalled;
    }
}

TEST_F(TrapListenTest, WindowMessagesFlowWhileAForwardIsIncomplete) {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    const WireBytes forward = zent_test::DaemonEvent(TrapDatagram(daemon_, "watch"));
    // The forward is cut after 30 bytes, so this makes sure that something is left for the second
    // part.
    ASSERT_GT(forward.size(), 40u);
    ticksWhileStalled = 0;
    // The timer belongs to the thread that creates it, so it must be set on the one that will run
    // the listener, and before that call blocks.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &CountTick);
    ASSERT_NE(timer, 0u);
    std::thread daemonSide([&] {
        if (!RegistrationDone(daemon_)) {
            return;
        }
        // The flag goes up before the partial write and comes down before the rest is sent, so
        // ticks outside the stall do not count.
        forwardStalled = true;
        daemon_.Write({forward.begin(), forward.begin() + 30});
        // Three seconds leave room for about 15 ticks of 200 ms. The test asks for a single one,
        // so a slow machine does not fail it.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        forwardStalled = false;
        daemon_.Write({forward.begin() + 30, forward.end()});
    });
    Heard heard;
    SnmpCallback callback{&OnTrap, reinterpret_cast<DWORD_PTR>(&heard)};
    const LONG result = nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback);
    daemonSide.join();
    KillTimer(nullptr, timer);
    std::printf("200 ms timer: %d ticks during a 3 s stall of a forwarded message\n",
                ticksWhileStalled.load());
    EXPECT_THAT(result, EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(heard.statuses, std::vector<LONG>{NMS_SNMP_OK});
    EXPECT_GE(ticksWhileStalled.load(), 1) << "the listener stopped dispatching";
    if (heard.trap != nullptr) {
        nms_snmp_free_pdu(heard.trap);
    }
}

TEST_F(TrapListenTest, LongCommunityReachesTheCallbackWhole) {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    // 300 characters are more than a single length byte can express, so a length cut to 8 bits
    // would show up as 44.
    const std::string community(300, 'c');
    const WireBytes forward = zent_test::DaemonEvent(TrapDatagram(daemon_, community));
    std::thread daemonSide([&] {
        if (RegistrationDone(daemon_)) {
            daemon_.Write(forward);
        }
    });
    Heard heard;
    SnmpCallback callback{&OnTrap, reinterpret_cast<DWORD_PTR>(&heard)};
    const LONG result = nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback);
    daemonSide.join();
    EXPECT_THAT(result, EngineIs(NMS_SNMP_OK));
    ASSERT_EQ(heard.statuses, std::vector<LONG>{NMS_SNMP_OK});
    EXPECT_EQ(heard.community, community);
    EXPECT_EQ(heard.target.communityLength, 300);
    if (heard.trap != nullptr) {
        nms_snmp_free_pdu(heard.trap);
    }
}

// Records every call; ends the listener at the first trap.
void OnTrapAfterFailures(LONG status, SnmpTarget* target, SnmpRequestContext* context, SnmpPdu* pdu,
                         DWORD_PTR user) {
    auto* heard = reinterpret_cast<Heard*>(user);
    heard->statuses.push_back(status);
    // A report without a PDU is recorded and the endpoint stays open, so listening can go on. The
    // trap is freed right here, unlike in OnTrap, and Heard::trap stays null.
    if (pdu != nullptr) {
        heard->community.assign(reinterpret_cast<const char*>(target->community),
                                target->communityLength);
        nms_snmp_free_pdu(pdu);
        nms_snmp_close(context->endpoint);
    }
}

TEST_F(TrapListenTest, UndecodableForwardIsReportedAndListeningGoesOn) {
    // Anyone can send the daemon a datagram; one that is not a trap must not end the
    // listener for everybody else's traps.
    endpoint_.mode = SNMP_MODE_BLOCKING;
    const WireBytes good = zent_test::DaemonEvent(TrapDatagram(daemon_, "watch"));
    const WireBytes garbage = zent_test::DaemonEvent({0x30, 0x03, 0x02, 0x01});
    std::thread daemonSide([&] {
        if (RegistrationDone(daemon_)) {
            // The bad forward goes first: the good one can be heard only if the listener has
            // survived it.
            daemon_.Write(garbage);
            daemon_.Write(good);
        }
    });
    Heard heard;
    SnmpCallback callback{&OnTrapAfterFailures, reinterpret_cast<DWORD_PTR>(&heard)};
    const LONG result = nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback);
    daemonSide.join();
    EXPECT_THAT(result, EngineIs(NMS_SNMP_OK));
    // Both reports must be there before they are looked at one by one: first the failure, then the
    // trap.
    ASSERT_EQ(heard.statuses.size(), 2u);
    EXPECT_LT(heard.statuses[0], 0) << "the bad forward is reported";
    EXPECT_EQ(heard.statuses[1], NMS_SNMP_OK);
    EXPECT_EQ(heard.community, "watch");
}

TEST_F(TrapListenTest, ForwardsLeftBufferedDoNotReachTheNextListener) {
    endpoint_.mode = SNMP_MODE_BLOCKING;
    const WireBytes forward = zent_test::DaemonEvent(TrapDatagram(daemon_, "watch"));
    // Two complete forwards stand back to back in one buffer. The callback closes the endpoint at
    // the first, so the second is left over.
    WireBytes two = forward;
    two.insert(two.end(), forward.begin(), forward.end());
    std::thread daemonSide([&] {
        if (RegistrationDone(daemon_)) {
            daemon_.Write(two);  // one read: the second stays buffered when the first ends it
        }
    });
    Heard heard;
    SnmpCallback callback{&OnTrap, reinterpret_cast<DWORD_PTR>(&heard)};
    ASSERT_THAT(nms_snmp_trap_listen(&endpoint_, nullptr, 0, &callback), EngineIs(NMS_SNMP_OK));
    daemonSide.join();
    // The callback ran once although two forwards were sent, so closing the endpoint ends delivery
    // at once.
    ASSERT_EQ(heard.statuses, std::vector<LONG>{NMS_SNMP_OK});
    nms_snmp_free_pdu(heard.trap);

    SnmpEndpoint next{};
    next.mode = SNMP_MODE_QUEUED;
    // A new listener expects the reply to its registration first. Bytes left over from the
    // previous connection would be taken for that reply and spoil the start.
    EXPECT_THAT(nms_snmp_trap_listen(&next, nullptr, 0, nullptr), EngineIs(NMS_SNMP_OK));
    // This endpoint is not the fixture's, so TearDown does not know about it and its socket is
    // closed here.
    if (next.socket != 0) {
        closesocket(next.socket);
    }
}

}  // namespace
}  // namespace trap_test
