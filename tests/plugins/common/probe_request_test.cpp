// Reading a ServerProbeInfo: every text within its slot, whatever the console left there.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "plugins/common/probe_request.h"

namespace {

void Put(char* slot, std::size_t width, const std::string& text) {
    std::memset(slot, 0, width);
    std::memcpy(slot, text.data(), std::min(width, text.size()));
}

TEST(ProbeRequestTest, TextsAreReadWithinTheirSlots) {
    struct Case {
        const char* what;
        std::string ip, name, set, get;  // written without a NUL when they fill the slot
        std::string wantIp, wantName, wantSet;
    } cases[] = {
        {"ordinary record", "10.1.2.30", "tessa-01", "private", "public", "10.1.2.30", "tessa-01",
         "private"},
        {"empty texts", "", "", "", "", "", "", ""},
        // Slots filled to their width carry no NUL: read up to the width, not into the
        // next field.
        {"full slots", std::string(16, '1'), std::string(50, 'n'), std::string(50, 's'), "g",
         std::string(16, '1'), std::string(50, 'n'), std::string(50, 's')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProbeInfo info;
        std::memset(&info, 0x5a, sizeof info);  // console bytes: anything
        info.Oid = -7;
        Put(info.szIpAddr, sizeof info.szIpAddr, c.ip);
        Put(info.szServerName, sizeof info.szServerName, c.name);
        Put(info.szSetCommunity, sizeof info.szSetCommunity, c.set);
        Put(info.szGetCommunity, sizeof info.szGetCommunity, c.get);
        const ProbeRequest request = ReadProbeRequest(info);
        EXPECT_EQ(request.oid, -7);
        EXPECT_EQ(request.ipAddr.str(), c.wantIp);
        EXPECT_EQ(request.serverName.str(), c.wantName);
        EXPECT_EQ(request.setCommunity.str(), c.wantSet);
        EXPECT_EQ(request.getCommunity.str(), c.get);
    }
}

TEST(ProbeRequestTest, GetCommunityIsReadToItsNulAndNoFurtherThanItsLimit) {
    // A console record that ends right after a short community: nothing past its NUL is
    // touched (the sanitizer build checks the bounds of this exact-size block).
    const char community[] = "publ";
    const std::size_t size = offsetof(ServerProbeInfo, szGetCommunity) + sizeof community;
    std::unique_ptr<char[]> block(new char[size]());
    std::memcpy(block.get() + offsetof(ServerProbeInfo, szGetCommunity), community,
                sizeof community);
    const auto* info = reinterpret_cast<const ServerProbeInfo*>(block.get());
    EXPECT_EQ(ReadTextSlot(info->szGetCommunity, ZENT_GET_COMMUNITY_MAX).str(), "publ");

    // A community without a NUL anywhere stops at the limit.
    ServerProbeInfo full{};
    std::memset(full.szGetCommunity, 'c', sizeof full.szGetCommunity);
    EXPECT_EQ(ReadProbeRequest(full).getCommunity.GetLength(),
              static_cast<int>(ZENT_GET_COMMUNITY_MAX));
}

}  // namespace
