// Discovery beside other writers, as real processes on one console database: two discovery
// runs and an install of the same group at once end with the rows of running them one after
// another, and a run killed at any moment leaves every group as before or as after.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tools/zentctl/discover_fixture.h"

namespace {

using zent_test::ChildResult;
using zentctl_test::kOk;

constexpr const char* kChanging = "127.0.0.87";  // snmpsimd started by these tests
constexpr int kServers = 24;

std::string TessaData(bool yes) {
    return std::string("1.3.6.1.2.1.1.1.0|4|Generic server\n") +
           "1.3.6.1.4.1.59081.2.18.22.1.2.1.0|4|" + (yes ? "4" : "40") + "\n";
}

class DiscoverRaceTest : public zentctl_test::DiscoverFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DiscoverFixture::SetUp());
        for (int i = 0; i < kServers; ++i) {
            AddServer("s" + std::to_string(i), "SERVER.GENERIC", kChanging,
                      "s" + std::to_string(i));
        }
    }

    // Serves every server: the even ones answer yes when `evenYes`, the odd ones otherwise.
    void Serve(bool evenYes) {
        agent_.Stop();
        std::vector<std::string> files;
        for (int i = 0; i < kServers; ++i) {
            files.push_back(WriteFile("agent-data/s" + std::to_string(i) + ".snmprec",
                                      TessaData((i % 2 == 0) == evenYes)));
        }
        std::string error;
        ASSERT_TRUE(agent_.Start(kChanging, files, &error)) << error;
    }

    std::vector<std::string> DiscoverArgs() const {
        return {"--prefix", prefix_.Root(), "discover", "-t", "2", "-r", "1", "-j", "4"};
    }

    pid_t Start(const std::vector<std::string>& args, const std::string& name) {
        zent_test::ChildLaunch launch;
        launch.argv = {zent_test::BuiltProgram("zentctl")};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.outPath = prefix_.Path(name + ".out");
        launch.errPath = prefix_.Path(name + ".err");
        launch.dieWithParent = true;
        std::string error;
        const pid_t pid = zent_test::StartChild(launch, &error);
        EXPECT_GT(pid, 0) << error;
        return pid;
    }

    zent_test::SnmpsimAgent agent_;
};

TEST_F(DiscoverRaceTest, TwoDiscoveriesAndAnInstallEndWithTheSequentialRows) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    ASSERT_EQ(Run({"discover"}).exitCode, kOk);
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    // One after another: the rows every order of the three gives.
    const std::vector<std::string> before = Members();
    ASSERT_EQ(Run({"discover"}).exitCode, kOk);
    ASSERT_EQ(Run({"install", zentctl_test::SharedFile("examples/miravel.ini")}).exitCode, kOk);
    const std::vector<std::string> sequential = Members();
    ASSERT_EQ(sequential.size(), static_cast<std::size_t>(kServers / 2));
    ASSERT_NE(sequential, before);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(Serve(true));
        ASSERT_EQ(Run({"discover"}).exitCode, kOk);
        ASSERT_EQ(Members(), before);
        ASSERT_NO_FATAL_FAILURE(Serve(false));
        const pid_t first = Start(DiscoverArgs(), "first");
        const pid_t second = Start(DiscoverArgs(), "second");
        // The install lands while the runs ask their questions, before they write.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        const pid_t install = Start({"--prefix", prefix_.Root(), "install",
                                     zentctl_test::SharedFile("examples/miravel.ini")},
                                    "install");
        EXPECT_EQ(zent_test::WaitChild(install), kOk)
            << prefix_.ReadFile(prefix_.Path("install.err"));
        EXPECT_EQ(zent_test::WaitChild(first), kOk) << prefix_.ReadFile(prefix_.Path("first.err"));
        EXPECT_EQ(zent_test::WaitChild(second), kOk)
            << prefix_.ReadFile(prefix_.Path("second.err"));
        EXPECT_EQ(Members(), sequential);
        EXPECT_EQ(Query("SELECT count(*) FROM application_object"),
                  std::vector<std::string>{std::to_string(kServers / 2)});
    }
}

// Whenever the runs write, before the group goes, while it goes or after: no row of it
// outlives the deinstall.
TEST_F(DiscoverRaceTest, TwoDiscoveriesAndADeinstallLeaveNoRowOfTheGroup) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round != 0) {
            ASSERT_EQ(Run({"install", zentctl_test::SharedFile("examples/miravel.ini")}).exitCode,
                      kOk);
        }
        Query("DELETE FROM application_object");
        const pid_t first = Start(DiscoverArgs(), "first");
        const pid_t second = Start(DiscoverArgs(), "second");
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * round));
        const pid_t deinstall =
            Start({"--prefix", prefix_.Root(), "deinstall", "MIRAVEL Group"}, "deinstall");
        EXPECT_EQ(zent_test::WaitChild(deinstall), kOk)
            << prefix_.ReadFile(prefix_.Path("deinstall.err"));
        zent_test::WaitChild(first);
        zent_test::WaitChild(second);
        EXPECT_TRUE(Members().empty()) << Members().front();
        EXPECT_TRUE(
            Query("SELECT 1 FROM application_group WHERE applGroupTag = 'MIRAVEL Group'").empty());
    }
}

TEST_F(DiscoverRaceTest, AKilledRunLeavesEachGroupAsBeforeOrAsAfter) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    ASSERT_EQ(Run({"discover"}).exitCode, kOk);
    const std::vector<std::string> before = Members();
    std::set<std::string> odd;
    for (int i = 1; i < kServers; i += 2) {
        odd.insert("MIRAVEL Group|s" + std::to_string(i));
    }
    const std::vector<std::string> after(odd.begin(), odd.end());
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    std::set<std::string> seen;
    // Killed at moments spread over a run (a run here takes a few hundred milliseconds).
    for (int delayMs = 0; delayMs <= 500; delayMs += 50) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        const pid_t run = Start(DiscoverArgs(), "killed");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(run, SIGKILL);
        zent_test::WaitChild(run);
        const std::vector<std::string> now = Members();
        const bool asBefore = now == before;
        const bool asAfter = now == after;
        EXPECT_TRUE(asBefore || asAfter) << now.size() << " rows";
        seen.insert(asBefore ? "before" : "after");
        if (asAfter) {
            // Back to the state before, for the next kill.
            ASSERT_NO_FATAL_FAILURE(Serve(true));
            ASSERT_EQ(Run({"discover"}).exitCode, kOk);
            ASSERT_EQ(Members(), before);
            ASSERT_NO_FATAL_FAILURE(Serve(false));
        }
    }
    EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // A run allowed to finish gives the new rows.
    ASSERT_EQ(Run({"discover"}).exitCode, kOk);
    EXPECT_EQ(Members(), after);
}

}  // namespace
