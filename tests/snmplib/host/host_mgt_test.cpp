// HostMgt: how SetHost finds the agent's address, what it puts into the targets, which
// endpoint it uses, and the balance of socket-library start-ups over the object's life.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "snmplib/host/host_mgt.h"
#include "tests/support/temp_prefix.h"

namespace {

// Drives HostMgt inside a temporary prefix with its own hosts file and checks the stored texts,
// the read and write targets, the chosen endpoint and the count of WinSock start-ups. Dotted and
// Community turn the raw target fields into text for comparison. The fixture notes the start-up
// count before each test and expects it again afterwards, so a test has to destroy its HostMgt
// objects and undo start-ups they leave behind.
std::string Dotted(DWORD networkOrder) {
    in_addr address;
    address.s_addr = networkOrder;
    // inet_ntoa returns a buffer that a later call reuses, so the text is copied into the string
    // at once.
    return inet_ntoa(address);
}

std::string Community(const SnmpTarget* target) {
    if (target->community == nullptr) {
        return "<none>";
    }
    // Reads one byte beyond the length, so the buffer must hold communityLength + 1 bytes.
    EXPECT_EQ(target->community[target->communityLength], '\0') << "copy ends with its NUL";
    return std::string(reinterpret_cast<const char*>(target->community),
                       static_cast<std::size_t>(target->communityLength));
}

class HostMgtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix_.WriteFile("drive_c/windows/system32/drivers/etc/hosts",
                          "127.0.0.21 agent-twentyone\n"
                          "10.1.2.30  agent-lab\n"
                          "192.168.1.5 agent-office\n");
        // The count is compared with this starting value and not with 0, since start-ups made
        // elsewhere in the process may be standing.
        startups_ = ZentWinsockStartupCount();
    }
    // Runs after the test body has ended, when the destructors of its local HostMgt objects have
    // already done their clean-ups.
    void TearDown() override {
        EXPECT_EQ(ZentWinsockStartupCount(), startups_) << "start-ups and clean-ups balance";
    }

    zent_test::TempPrefix prefix_;
    int startups_ = 0;
};

// The first character of the name decides. A digit makes the name itself the address; otherwise a
// non-empty address text is used, and only without one is the name looked up. So "1host" is
// refused as an address even though a good address text comes with it.
TEST_F(HostMgtTest, FirstFormFindsTheAddressByTheRulesOfTheName) {
    struct Case {
        const char* name;
        const char* addressText;
        int result;
        const char* address;  // the stored address text
        const char* ip;       // the targets' address; "" when untouched (0)
    } cases[] = {
        {"127.0.0.21", "", HOST_OK, "127.0.0.21", "127.0.0.21"},
        // A name that begins with a digit is the address; the address text is ignored.
        {"127.0.0.21", "10.9.9.9", HOST_OK, "127.0.0.21", "127.0.0.21"},
        {"1host", "127.0.0.22", HOST_ERR_BAD_ADDRESS, "1host", ""},
        // A name with an address text is not looked up.
        {"agent-lab", "127.0.0.22", HOST_OK, "127.0.0.22", "127.0.0.22"},
        {"no-such-host.invalid", "127.0.0.23", HOST_OK, "127.0.0.23", "127.0.0.23"},
        // An empty address text makes the name be looked up: two-digit octets.
        {"agent-lab", "", HOST_OK, "10.01.02.30", "10.1.2.30"},
        {"agent-office", "", HOST_OK, "192.168.01.05", "192.168.1.5"},
        {"AGENT-TWENTYONE", "", HOST_OK, "127.00.00.21", "127.0.0.21"},
        {"no-such-host.invalid", "", HOST_ERR_NOT_FOUND, "", ""},
        {"agent-lab", "255.255.255.255", HOST_ERR_BAD_ADDRESS, "255.255.255.255", ""},
        {"agent-lab", "10.1.2", HOST_ERR_BAD_ADDRESS, "10.1.2", ""},
        {"255.255.255.255", "", HOST_ERR_BAD_ADDRESS, "255.255.255.255", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.addressText);
        HostMgt host(1);
        // After the two communities come transport 0, timeout 5, retries 2 and the clean-up flag
        // 1; 77 is the object number.
        EXPECT_EQ(host.SetHost(c.name, c.addressText, 77, "public", "private", 0, 5, 2, 1),
                  c.result);
        EXPECT_STREQ(host.Name(), c.name);
        EXPECT_STREQ(host.Address(), c.address);
        EXPECT_EQ(host.ObjectNumber(), 77);
        ASSERT_NE(host.Endpoint(), nullptr);
        // Expected in the failing cases too: a refused address does not take away the UDP endpoint
        // opened by the constructor.
        EXPECT_EQ(host.Endpoint(), host.UdpEndpoint());
        for (const SnmpTarget* target : {host.ReadTarget(), host.WriteTarget()}) {
            EXPECT_EQ(target->address == 0 ? std::string() : Dotted(target->address), c.ip);
        }
        if (c.result == HOST_OK) {
            EXPECT_EQ(Dotted(host.IpAddress()), c.ip);
            EXPECT_EQ(Community(host.ReadTarget()), "public");
            EXPECT_EQ(Community(host.WriteTarget()), "private");
        } else {
            EXPECT_EQ(host.ReadTarget()->community, nullptr) << "targets are not filled";
        }
    }
}

TEST_F(HostMgtTest, TargetsCarryTheSettingsAndTheirOwnCommunityCopies) {
    HostMgt host(1);
    CString community("reader");
    ASSERT_EQ(host.SetHost("127.0.0.21", "", 5, community, "writer", 0, 10, 3, 1), HOST_OK);
    // If the read target pointed at the caller's buffer or followed this string, the check below
    // would not find "reader".
    community = "changed";
    for (const SnmpTarget* target : {host.ReadTarget(), host.WriteTarget()}) {
        EXPECT_EQ(target->timeout, 10);
        EXPECT_EQ(target->retries, 3u);
        EXPECT_EQ(target->communityKind, 2u);
    }
    EXPECT_EQ(Community(host.ReadTarget()), "reader");
    EXPECT_EQ(Community(host.WriteTarget()), "writer");
    EXPECT_NE(host.ReadTarget()->community, host.WriteTarget()->community);

    // A second call replaces the communities and numbers and keeps the endpoint.
    const SnmpEndpoint* first = host.Endpoint();
    // The socket is saved by value, because the endpoint could keep its place in memory and still
    // have been reopened with another socket.
    const SOCKET socket = first->socket;
    ASSERT_EQ(host.SetHost("127.0.0.22", "", 6, "", "w2", 0, 2, 0, 1), HOST_OK);
    EXPECT_EQ(host.Endpoint(), first);
    EXPECT_EQ(host.Endpoint()->socket, socket);
    EXPECT_EQ(Community(host.ReadTarget()), "");
    EXPECT_EQ(host.ReadTarget()->communityLength, 0);
    EXPECT_EQ(Community(host.WriteTarget()), "w2");
    EXPECT_EQ(host.ReadTarget()->timeout, 2);
    EXPECT_EQ(host.ReadTarget()->retries, 0u);
    EXPECT_EQ(Dotted(host.ReadTarget()->address), "127.0.0.22");

    // A failing call keeps the targets' address and communities from before.
    EXPECT_EQ(host.SetHost("no-such-host.invalid", "", 7, "r3", "w3", 0, 9, 9, 1),
              HOST_ERR_NOT_FOUND);
    EXPECT_EQ(Dotted(host.ReadTarget()->address), "127.0.0.22");
    EXPECT_EQ(Community(host.WriteTarget()), "w2");
    // Still 2 although the failed call passed 9, because the targets are filled only after the
    // address has been found.
    EXPECT_EQ(host.ReadTarget()->timeout, 2);
    EXPECT_EQ(host.ObjectNumber(), 7) << "the texts and numbers are stored first";
    // After a failed call the stored texts and the targets differ: ReadCommunity gives "r3" while
    // the read target keeps its empty community.
    EXPECT_STREQ(host.ReadCommunity(), "r3");
}

TEST_F(HostMgtTest, NonZeroTransportUsesThePlainEndpointAndResolvesNothing) {
    HostMgt host(1);
    // Transport 1 succeeds with a name that transport 0 would look up; the targets get their
    // communities but the address stays 0.
    EXPECT_EQ(host.SetHost("agent-lab", "", 1, "public", "private", 1, 5, 1, 1), HOST_OK);
    ASSERT_NE(host.PlainEndpoint(), nullptr);
    EXPECT_EQ(host.Endpoint(), host.PlainEndpoint());
    EXPECT_EQ(host.PlainEndpoint()->kind, SNMP_ENDPOINT_PLAIN);
    EXPECT_NE(host.PlainEndpoint()->socket, 0u);
    EXPECT_EQ(host.ReadTarget()->address, 0u);
    EXPECT_EQ(host.WriteTarget()->address, 0u);
    EXPECT_STREQ(host.Address(), "") << "no look-up for a plain endpoint";
    EXPECT_EQ(Community(host.ReadTarget()), "public");
    // Back to transport 0: the UDP endpoint opened by the constructor is used again.
    const SnmpEndpoint* udp = host.UdpEndpoint();
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(host.SetHost("127.0.0.21", "", 1, "public", "private", 0, 5, 1, 1), HOST_OK);
    EXPECT_EQ(host.Endpoint(), udp);
    EXPECT_EQ(udp->kind, SNMP_ENDPOINT_UDP);
}

// This overload takes neither an address text nor an object number, so an earlier call has to
// supply what it should keep.
TEST_F(HostMgtTest, SecondFormConvertsADigitNameAndLooksUpTheRest) {
    struct Case {
        const char* name;
        int result;
        const char* address;
    } cases[] = {
        {"127.0.0.21", HOST_OK, "127.0.0.21"},
        {"agent-lab", HOST_OK, "10.01.02.30"},
        {"no-such-host.invalid", HOST_ERR_NOT_FOUND, "before"},
        {"255.255.255.255", HOST_ERR_BAD_ADDRESS, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostMgt host(1);
        // Transport 1 stores "before" without resolving it; with transport 0 that text would be
        // refused. A failed look-up then leaves "before" standing, while a name beginning with a
        // digit replaces it even if the address is refused.
        ASSERT_EQ(host.SetHost("x", "before", 41, "a", "b", 1, 1, 1, 1), HOST_OK);
        EXPECT_EQ(host.SetHost(c.name, "public", "private", 0, 4, 1, 1), c.result);
        EXPECT_STREQ(host.Address(), c.address);
        EXPECT_EQ(host.ObjectNumber(), 41) << "the second form keeps the object number";
        // The first call selected the plain endpoint, so this shows the switch back to UDP, in the
        // refused cases as well.
        EXPECT_EQ(host.Endpoint(), host.UdpEndpoint());
    }
}

TEST_F(HostMgtTest, AnEndpointThatCannotOpenGivesMinus100AndIsTriedAgain) {
    // A protocol with no datagram socket makes every opening fail.
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nTL_UDP_PROTOCOL=6\n");
    const int before = ZentWinsockStartupCount();
    {
        // Flag 0 opens nothing in the constructor, which leaves the opening to SetHost.
        HostMgt host(0);
        EXPECT_EQ(host.UdpEndpoint(), nullptr);
        EXPECT_EQ(host.SetHost("127.0.0.21", "", 1, "public", "private", 0, 5, 1, 0),
                  HOST_ERR_OPEN);
        EXPECT_EQ(host.UdpEndpoint(), nullptr);
        EXPECT_STREQ(host.Address(), "127.0.0.21") << "steps before the endpoint are kept";
        EXPECT_EQ(host.SetHost("127.0.0.21", "", 1, "public", "private", 1, 5, 1, 0),
                  HOST_ERR_OPEN);
        EXPECT_EQ(host.PlainEndpoint(), nullptr);
        EXPECT_EQ(host.Endpoint(), nullptr);
    }
    // Compared after the block has closed, so the destructor's part is included in the count.
    EXPECT_EQ(ZentWinsockStartupCount(), before) << "no start-up was requested";
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nTL_UDP_PROTOCOL=17\n");
    HostMgt host(0);
    // The last argument is 1 here, so SetHost starts the socket library itself and the destructor
    // ends that use, which keeps the fixture's balance.
    EXPECT_EQ(host.SetHost("127.0.0.21", "", 1, "public", "private", 0, 5, 1, 1), HOST_OK);
    EXPECT_NE(host.UdpEndpoint(), nullptr);
}

// The last argument of SetHost has two effects: it lets SetHost start the library when it has to
// open the endpoint, and it makes the destructor clean up. The cases combine it with the
// constructor's own opening.
TEST_F(HostMgtTest, DestroyingEndsTheSocketLibraryUseOnceWhenAsked) {
    struct Case {
        const char* what;
        int openNow;
        int cleanup;
        int result;
        int leftOver;  // start-ups still counted after the object is gone
    } cases[] = {
        {"opened by the constructor, clean-up flag 1", 1, 1, HOST_OK, 0},
        {"opened by SetHost with start-up, clean-up flag 1", 0, 1, HOST_OK, 0},
        // Without a start-up nobody has started the socket library: no socket.
        {"opened by SetHost without start-up, clean-up flag 0", 0, 0, HOST_ERR_OPEN, 0},
        // The constructor always starts the socket library; flag 0 leaves that standing.
        {"opened by the constructor, clean-up flag 0", 1, 0, HOST_OK, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = ZentWinsockStartupCount();
        {
            HostMgt host(c.openNow);
            EXPECT_EQ(host.SetHost("127.0.0.21", "", 1, "public", "private", 0, 5, 1, c.cleanup),
                      c.result);
            // With both flags set there is still one start-up, not two, because SetHost finds the
            // endpoint already open. With both 0 there is none.
            EXPECT_EQ(ZentWinsockStartupCount(), before + (c.openNow || c.cleanup ? 1 : 0));
        }
        EXPECT_EQ(ZentWinsockStartupCount(), before + c.leftOver);
        // Undoes by hand what the object left standing, one start-up in the last case; otherwise
        // TearDown would find the count too high.
        for (int i = 0; i < c.leftOver; ++i) {
            WSACleanup();
        }
    }
}

TEST_F(HostMgtTest, ANewObjectHoldsNothingYet) {
    HostMgt host(0);
    EXPECT_STREQ(host.Name(), "");
    EXPECT_STREQ(host.Address(), "");
    EXPECT_STREQ(host.ReadCommunity(), "");
    EXPECT_EQ(host.Endpoint(), nullptr);
    EXPECT_EQ(host.UdpEndpoint(), nullptr);
    EXPECT_EQ(host.PlainEndpoint(), nullptr);
    EXPECT_EQ(host.Transport(), 0);
    EXPECT_EQ(host.CleanupOnDelete(), 0);
    // The targets exist from construction on, before SetHost has run, but hold address 0 and a
    // null community, unlike the endpoints, which are null until opened.
    ASSERT_NE(host.ReadTarget(), nullptr);
    ASSERT_NE(host.WriteTarget(), nullptr);
    EXPECT_EQ(host.ReadTarget()->address, 0u);
    EXPECT_EQ(host.ReadTarget()->community, nullptr);
    EXPECT_EQ(host.WriteTarget()->timeout, 0);
}

}  // namespace
