// Address conversion and name and service look-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/winsock/winsock.h"
#include "tests/support/temp_prefix.h"

namespace {

TEST(AddressTextTest, DottedTextConvertsStrictly) {
    struct Case {
        const char* text;
        ULONG expected;  // network order bytes a.b.c.d as a value
    } cases[] = {
        {"127.0.0.1", htonl(0x7f000001)},
        {"10.0.0.1", htonl(0x0a000001)},
        {"0.0.0.0", 0},
        {"192.168.255.254", htonl(0xc0a8fffe)},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"1..3.4", INADDR_NONE},
        {"a.b.c.d", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},
        {"", INADDR_NONE},
        {"0001.2.3.4", INADDR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inet_addr(c.text), c.expected);
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    in_addr address;
    address.s_addr = inet_addr("192.168.1.20");
    EXPECT_STREQ(inet_ntoa(address), "192.168.1.20");
    EXPECT_EQ(address.S_un.S_un_b.s_b1, 192);
    EXPECT_EQ(address.S_un.S_un_b.s_b4, 20);
}

TEST(AddressTextTest, ByteOrderFunctionsPutTheHighByteFirst) {
    const USHORT port = htons(0x1234);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&port)[0], 0x12);
    EXPECT_EQ(ntohs(port), 0x1234);
    const ULONG value = htonl(0x01020304u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&value)[0], 0x01);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&value)[3], 0x04);
    EXPECT_EQ(ntohl(value), 0x01020304u);
}

class LookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(LookupTest, HostsResolveByNameAndDottedText) {
    for (const char* name : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(name);
        const hostent* host = gethostbyname(name);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->h_addrtype, AF_INET);
        EXPECT_EQ(host->h_length, 4);
        ASSERT_NE(host->h_addr_list[0], nullptr);
        in_addr first;
        std::memcpy(&first, host->h_addr, 4);
        EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
        ASSERT_NE(host->h_aliases, nullptr);
    }
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(gethostbyname(nullptr), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(LookupTest, LoopbackResolvesByAddress) {
    const ULONG loopback = inet_addr("127.0.0.1");
    const hostent* host = gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, AF_INET);
    ASSERT_NE(host, nullptr);
    EXPECT_GT(std::strlen(host->h_name), 0u);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&loopback), 3, AF_INET), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, 23), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(LookupTest, ServicesResolveByNameAndProtocol) {
    struct Case {
        const char* name;
        const char* proto;
        int port;  // 0: unknown
    } cases[] = {
        {"snmp", "udp", 161},          {"snmp-trap", "udp", 162},
        {"snmptrap", "udp", 162},                           // an alias
        {"snmp", nullptr, 161},        {"biff", "tcp", 0},  // udp only
        {"no-such-service", "udp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const servent* service = getservbyname(c.name, c.proto);
        if (c.port == 0) {
            EXPECT_EQ(service, nullptr);
            continue;
        }
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(ntohs(static_cast<USHORT>(service->s_port)), c.port);
    }
}

// The Windows hosts file in the prefix answers before the system resolver: names are
// matched without regard to case, comments and IPv6 lines are skipped, and every IPv4
// line of the name adds an address in file order.
TEST_F(LookupTest, PrefixHostsFileAnswersFirst) {
    zent_test::TempPrefix prefix;
    prefix.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                     "# agents of the lab\r\n"
                     "127.0.0.21   agent-one Agent-Alias   # the first agent\r\n"
                     "::1          agent-six\n"
                     "\t10.1.2.30\tagent-two\n"
                     "10.1.2.31 agent-two\n"
                     "127.0.0.99 localhost\n"
                     "not-an-address agent-bad\n"
                     "1.2.3\n");
    struct Case {
        const char* name;
        std::vector<std::string> addresses;  // empty: not found
        const char* official;
    } cases[] = {
        {"agent-one", {"127.0.0.21"}, "agent-one"},
        {"AGENT-ALIAS", {"127.0.0.21"}, "agent-one"},
        {"agent-two", {"10.1.2.30", "10.1.2.31"}, "agent-two"},
        {"localhost", {"127.0.0.99"}, "localhost"},  // the prefix file wins
        {"agent-six", {}, nullptr},                  // only an IPv6 line
        {"agent-bad", {}, nullptr},
        {"agent", {}, nullptr},  // no prefix matching
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hostent* host = gethostbyname(c.name);
        if (c.addresses.empty()) {
            EXPECT_EQ(host, nullptr);
            EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
            continue;
        }
        ASSERT_NE(host, nullptr);
        EXPECT_STREQ(host->h_name, c.official);
        EXPECT_EQ(host->h_length, 4);
        std::vector<std::string> found;
        for (char** a = host->h_addr_list; *a != nullptr; ++a) {
            in_addr address;
            std::memcpy(&address, *a, 4);
            found.push_back(inet_ntoa(address));
        }
        EXPECT_EQ(found, c.addresses);
    }
}

// Without a hosts file in the prefix the system resolver answers alone.
TEST_F(LookupTest, MissingPrefixHostsFileLeavesTheSystemResolver) {
    zent_test::TempPrefix prefix;
    const hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    in_addr first;
    std::memcpy(&first, host->h_addr, 4);
    EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
}

// Look-ups on several threads at once each get their own entry.
TEST_F(LookupTest, ConcurrentLookupsKeepTheirOwnEntries) {
    zent_test::TempPrefix prefix;
    std::string hosts;
    for (int i = 0; i < 8; ++i) {
        hosts += "127.0.1." + std::to_string(i + 1) + " host" + std::to_string(i) + "\n";
    }
    prefix.WriteFile("drive_c/windows/system32/drivers/etc/hosts", hosts);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &wrong] {
            for (int round = 0; round < 50; ++round) {
                const hostent* host = gethostbyname(("host" + std::to_string(i)).c_str());
                in_addr address{};
                if (host != nullptr) {
                    std::memcpy(&address, host->h_addr, 4);
                }
                if (host == nullptr ||
                    std::string(inet_ntoa(address)) != "127.0.1." + std::to_string(i + 1)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
