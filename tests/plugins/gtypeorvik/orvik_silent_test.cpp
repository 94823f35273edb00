// The one run of the ORVIK probe's full time-out budget: two 8-second sends of the first
// GETNEXT to an address where nothing answers.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/plugins/gtypeorvik/orvik_plugin.h"

namespace orvik_test {
namespace {

constexpr const char* kSilentAddress = "127.0.0.19";

TEST(OrvikSilentTest, ASilentAgentIsNoAfterTwoSendsAndTheTraceSaysWhy) {
    zent_test::TempPrefix prefix;
    const std::string tracePath = PrepareTraceDrive(prefix);
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.ok());
    ServerProbeInfo info = MakeRecord(kSilentAddress, "", "public");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plugin.Probe(&info), 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 14.0);
    EXPECT_LT(seconds, 40.0);
    EXPECT_EQ(WithoutAddress(prefix.ReadFile(tracePath)),
              ExpectedTrace(kSilentAddress, "", 4711, -113, false));
}

}  // namespace
}  // namespace orvik_test
