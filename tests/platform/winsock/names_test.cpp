// Address conversion and name and service look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/winsock/winsock.h"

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

}  // namespace
