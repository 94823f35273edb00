// The peers themselves: each agent answers as its data or configuration says, and the
// scripted responder does what its script says. Everything else in this folder relies on
// that.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/snmplib/engine/engine_addresses.h"
#include "tests/support/agent_environment.h"
#include "tests/support/udp_responder.h"

namespace {

using zent_test::BerOid;
using zent_test::BerPacket;

using engine_test::kOtherAddress;
using engine_test::kResponderAddress;
using engine_test::kSimAddress;
using engine_test::kSnmpdAddress;

// One request and its answer over a plain socket, with the test-side coder.
bool Exchange(const char* address, const BerPacket& request, BerPacket* answer,
              in_addr* from = nullptr, int waitMs = 3000) {
    // Each exchange has its own unconnected socket, so a late answer to an earlier request does
    // not queue up here as the answer to this one. An unconnected socket also takes datagrams from
    // any source, which lets the responder test receive an answer sent from kOtherAddress.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(161);
    inet_pton(AF_INET, address, &sa.sin_addr);
    std::vector<std::uint8_t> bytes = zent_test::BerEncode(request);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    pollfd p{fd, POLLIN, 0};
    bool ok = false;
    // Silence, a receive error and bytes that BerParse refuses all come back as false, so a caller
    // that expects silence cannot tell these apart.
    if (poll(&p, 1, waitMs) > 0) {
        std::uint8_t buf[4096];
        sockaddr_in src{};
        socklen_t len = sizeof src;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&src), &len);
        ok = n > 0 && zent_test::BerParse(buf, static_cast<std::size_t>(n), answer);
        if (from)
            *from = src.sin_addr;
    }
    close(fd);
    return ok;
}

BerPacket Get(const std::string& community, std::vector<std::string> names,
              std::uint8_t type = 0xA0) {
    BerPacket request;
    request.community = community;
    request.pduType = type;
    // The fixed id is there to be echoed: the simulator test compares the answer's id with 77.
    request.requestId = 77;
    for (const std::string& n : names)
        request.vars.push_back(zent_test::BerNull(BerOid(n)));
    return request;
}

TEST(AgentRig, SimulatorServesTheFixtureData) {
    ZENT_REQUIRE_AGENTS();
    BerPacket answer;
    ASSERT_TRUE(Exchange(kSimAddress,
                         Get("public", {"1.3.6.1.2.1.1.5.0", "1.3.6.1.4.1.99999.1.3.0"}), &answer));
    EXPECT_EQ(answer.pduType, 0xA2);
    EXPECT_EQ(answer.requestId, 77);
    ASSERT_EQ(answer.vars.size(), 2u);
    EXPECT_EQ(std::string(answer.vars[0].content.begin(), answer.vars[0].content.end()), "simhost");
    // The raw content is compared here, three octets that are not text. The engine suite expects
    // the same variable as the display text 0a:ff:00.
    EXPECT_EQ(answer.vars[1].content, (std::vector<std::uint8_t>{0x0A, 0xFF, 0x00}));

    ASSERT_TRUE(Exchange(kSimAddress, Get("public", {"1.3.6.1.4.1.99999.9.0"}), &answer));
    EXPECT_EQ(answer.errorStatus, 2) << "an unknown name is noSuchName in SNMPv1";
}

TEST(AgentRig, NetSnmpAgentReadsWithPublicAndWritesWithPrivate) {
    ZENT_REQUIRE_AGENTS();
    BerPacket set;
    set.community = "private";
    set.pduType = 0xA3;
    set.requestId = 78;
    set.vars.push_back(zent_test::BerOctets(BerOid("1.3.6.1.2.1.1.6.0"), "rig room"));
    BerPacket answer;
    ASSERT_TRUE(Exchange(kSnmpdAddress, set, &answer));
    EXPECT_EQ(answer.errorStatus, 0);

    ASSERT_TRUE(Exchange(kSnmpdAddress, Get("public", {"1.3.6.1.2.1.1.6.0"}), &answer));
    ASSERT_EQ(answer.vars.size(), 1u);
    EXPECT_EQ(std::string(answer.vars[0].content.begin(), answer.vars[0].content.end()),
              "rig room");

    // Only the community changes between the two writes. The packet that has just succeeded is
    // sent again, so a refusal cannot be blamed on the name or the value.
    set.community = "public";
    ASSERT_TRUE(Exchange(kSnmpdAddress, set, &answer));
    EXPECT_NE(answer.errorStatus, 0) << "the read community must not write";
}

TEST(AgentRig, ResponderFollowsItsScriptAndRecordsRequests) {
    zent_test::UdpResponder responder;
    std::string why;
    bool denied = false;
    auto script = [](const BerPacket& request, int index) {
        std::vector<zent_test::ResponderAction> actions;
        // An empty action list sends nothing, yet the request is still recorded, which is why the
        // count at the end is 2 and not 1.
        if (index == 0)
            return actions;  // the first request goes unanswered
        // The second argument makes the answer leave from the responder's other address, and the
        // source check below depends on it.
        actions.push_back(zent_test::ResponderSend(zent_test::ResponderAnswer(request), true));
        return actions;
    };
    if (!responder.Start(kResponderAddress, kOtherAddress, script, &why, &denied)) {
        // A refused bind goes through the skip-or-fail macro, while any other start failure fails
        // the test outright.
        if (denied)
            ZENT_SKIP_OR_FAIL(why);
        FAIL() << why;
    }
    BerPacket answer;
    // Silence is the expected result, so the wait is cut to 300 ms; the default would spend the
    // full three seconds here.
    EXPECT_FALSE(
        Exchange(kResponderAddress, Get("public", {"1.3.6.1.2.1.1.1.0"}), &answer, nullptr, 300));
    in_addr from{};
    ASSERT_TRUE(Exchange(kResponderAddress, Get("public", {"1.3.6.1.2.1.1.1.0"}), &answer, &from));
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from, text, sizeof text);
    EXPECT_STREQ(text, kOtherAddress);
    EXPECT_EQ(responder.RequestCount(), 2);
}

}  // namespace
