// Installers racing in separate processes on one database file: the store keeps one group
// per group tag and one application per (tag, group), so a later deinstall leaves nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;

constexpr int kInstallers = 8;

// Runs one install per request, each in a process of its own, all released at the same
// moment. Returns each process's exit status (its install result, or 100 + signal).
std::vector<int> InstallAtOnce(const std::vector<ZENT_AppConfig>& requests) {
    dbstore::ResetDefaultConnection();  // no child may inherit an open connection
    int start[2];
    EXPECT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const ZENT_AppConfig& request : requests) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 0) {
                ::_exit(90);
            }
            const int result = ZENTAppLaunchInstall(&request);
            ::_exit(result);
        }
        EXPECT_GT(child, 0);
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // releases every child at once
    std::vector<int> results;
    for (pid_t child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    return results;
}

class InstallRaceTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("ZENT_DB_BUSY_TIMEOUT_MS", "20000", 1); }
    void TearDown() override { ::unsetenv("ZENT_DB_BUSY_TIMEOUT_MS"); }
    InstallEnv env_;
};

TEST_F(InstallRaceTest, IdenticalRequestsAtOnceMakeOneGroupAndOneApplication) {
    const std::vector<ZENT_AppConfig> requests(kInstallers, env_.Request());
    for (int result : InstallAtOnce(requests)) {
        EXPECT_EQ(result, 0);
    }
    const std::vector<GroupRow> groups = ReadGroups();
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].groupId, groups[0].id);
    EXPECT_EQ(env_.IniEntry(apps[0].id), "C:\\APPS\\tool.exe");

    const Outcome outcome = RunDeinstall("TESSAGRP");
    EXPECT_EQ(outcome.result, 0) << outcome.trace;
    EXPECT_TRUE(ReadGroups().empty());
    EXPECT_TRUE(ReadApps().empty());
    EXPECT_TRUE(ReadGroupTypes(groups[0].id).empty());
    EXPECT_FALSE(env_.IniEntry(apps[0].id).has_value());
}

TEST_F(InstallRaceTest, DifferentApplicationsIntoOneNewGroupShareItsOneRow) {
    std::vector<ZENT_AppConfig> requests;
    for (int i = 0; i < kInstallers; ++i) {
        ZENT_AppConfig request = env_.Request();
        zent_text::PutFixed(request.szAppId, "APP" + std::to_string(i));
        requests.push_back(request);
    }
    for (int result : InstallAtOnce(requests)) {
        EXPECT_EQ(result, 0);
    }
    const std::vector<GroupRow> groups = ReadGroups();
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), static_cast<std::size_t>(kInstallers));
    for (const AppRow& app : apps) {
        EXPECT_EQ(app.groupId, groups[0].id) << app.tag;
        EXPECT_TRUE(env_.IniEntry(app.id).has_value()) << app.tag;
    }

    // Every row of the group goes; the INI entry of the group's first application goes with
    // it, and the entries of the others stay, as the deinstall removes only that one.
    const Outcome outcome = RunDeinstall("TESSAGRP");
    EXPECT_EQ(outcome.result, 0) << outcome.trace;
    EXPECT_TRUE(ReadGroups().empty());
    EXPECT_TRUE(ReadApps().empty());
    EXPECT_TRUE(ReadGroupTypes(groups[0].id).empty());
    EXPECT_FALSE(env_.IniEntry(apps[0].id).has_value());
    for (std::size_t i = 1; i < apps.size(); ++i) {
        EXPECT_TRUE(env_.IniEntry(apps[i].id).has_value()) << apps[i].tag;
    }
}

}  // namespace
