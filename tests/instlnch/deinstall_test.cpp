// ZENTAppLaunchDeInstall: what goes, in which order, and where each failure stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/instlnch/install_env.h"

namespace {

using namespace instlnch_test;

// Installs applications through the library, removes them again by group tag, and reads the
// database rows and console INI entries back to see what went. Before each test the fixture
// registers a neighbour under another tag and keeps its ids, so a deletion that reaches too far
// shows up. An outcome carries the result code and the trace, and the trace text tells at which
// step a failing deinstall stopped. The failing cases show the order: group and types, then
// application rows, then the INI key, with nothing put back after a late failure.
constexpr char kNoApplication[] = "No application record for this tag. Try again.\n";

class DeinstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A neighbour that every deinstall here must leave alone.
        ZENT_AppConfig neighbour = env_.Request();
        // Only the two tags differ from the standard request, so a deletion that matched on any
        // other field would hit the neighbour as well.
        zent_text::PutFixed(neighbour.szAppId, "NEIGHBOUR");
        zent_text::PutFixed(neighbour.szAttributeTag, "NEIGHBOURGRP");
        ASSERT_EQ(RunInstall(neighbour).result, 0);
        neighbourGroup_ = FindGroup("NEIGHBOURGRP").value().id;
        // This is the only application so far, so index 0 is the neighbour. Later installs come
        // after it, which is why the tests use back() or start at index 1.
        neighbourApp_ = ReadApps().at(0).id;
    }

    // The ASSERT leaves only this helper, so the calling test runs on after a missing neighbour
    // group has been reported.
    void ExpectNeighbourIntact() {
        ASSERT_TRUE(FindGroup("NEIGHBOURGRP").has_value());
        EXPECT_EQ(ReadGroupTypes(neighbourGroup_), (std::vector<std::pair<int, int>>{{1, 0}}));
        int apps = 0;
        for (const AppRow& app : ReadApps()) {
            // The comparison adds 0 or 1. The exact count of 1 catches a lost row as well as a
            // doubled one.
            apps += app.groupId == neighbourGroup_;
        }
        EXPECT_EQ(apps, 1);
        EXPECT_TRUE(env_.IniEntry(neighbourApp_).has_value());
    }

    InstallEnv env_;
    LONG neighbourGroup_ = 0;
    LONG neighbourApp_ = 0;
};

TEST_F(DeinstallTest, RemovesEverythingOfAFreshInstall) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    const LONG groupId = FindGroup("TESSAGRP").value().id;
    const LONG appId = ReadApps().back().id;
    // Without this check the absence of the key after the deinstall would prove nothing.
    ASSERT_TRUE(env_.IniEntry(appId).has_value());

    const Outcome outcome = RunDeinstall("TESSAGRP");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.trace, "");
    EXPECT_FALSE(FindGroup("TESSAGRP").has_value());
    EXPECT_TRUE(ReadGroupTypes(groupId).empty());
    EXPECT_EQ(ReadApps().size(), 1u);
    EXPECT_FALSE(env_.IniEntry(appId).has_value());
    ExpectNeighbourIntact();

    // Nothing is left to find the second time.
    const Outcome again = RunDeinstall("TESSAGRP");
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.trace, kNoApplication);
    ExpectNeighbourIntact();
}

TEST_F(DeinstallTest, TwoApplicationsLoseTheirRowsButOnlyTheFirstIniKey) {
    ZENT_AppConfig second = env_.Request();
    zent_text::PutFixed(second.szAppId, "SECONDAPP");
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    ASSERT_EQ(RunInstall(second).result, 0);
    const std::vector<AppRow> apps = ReadApps();
    ASSERT_EQ(apps.size(), 3u);
    // Index 0 is the neighbour. Both requests carry the same group tag, so their two rows hang on
    // one group and are deleted together: 3 rows become 1.
    const LONG first = apps[1].id;
    const LONG later = apps[2].id;
    ASSERT_LT(first, later);

    const Outcome outcome = RunDeinstall("TESSAGRP");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.trace, "");
    EXPECT_EQ(ReadApps().size(), 1u);
    EXPECT_FALSE(env_.IniEntry(first).has_value());
    EXPECT_TRUE(env_.IniEntry(later).has_value());
    ExpectNeighbourIntact();
}

TEST_F(DeinstallTest, TagsThatNameNoGroupDeleteNothing) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    const size_t groups = ReadGroups().size();
    const size_t apps = ReadApps().size();
    // The application tag, an unknown tag, the empty tag and no tag at all.
    for (const char* tag : {"TESSAVIEW", "NOSUCHGRP", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(tag ? tag : "(null)");
        const Outcome outcome = RunDeinstall(tag);
        EXPECT_EQ(outcome.result, 1);
        // TESSAVIEW belongs to an installed application, yet it gives the same text as an unknown
        // tag, because the lookup goes by group tag.
        EXPECT_EQ(outcome.trace, kNoApplication);
        EXPECT_EQ(ReadGroups().size(), groups);
        EXPECT_EQ(ReadApps().size(), apps);
        EXPECT_EQ(ReadGroupTypes(FindGroup("TESSAGRP").value().id).size(), 1u);
    }
    ExpectNeighbourIntact();
}

TEST_F(DeinstallTest, GroupWithoutApplicationsLosesGroupAndTypesAndFails) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    const LONG groupId = FindGroup("TESSAGRP").value().id;
    {
        // The application rows are removed directly through the record class, which leaves the
        // group and its type without an application. The inner scope ends this setup before the
        // deinstall starts.
        CNmDb3Setup setup(1);
        ApplicationRecord app;
        app.Delete(GROUPID(groupId));
        ASSERT_EQ(app.GetErr(), 0);
    }
    const Outcome outcome = RunDeinstall("TESSAGRP");
    // Result 1 does not mean that nothing changed: the group and its types were deleted before the
    // search for an application failed.
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.trace, kNoApplication);
    EXPECT_FALSE(FindGroup("TESSAGRP").has_value());
    EXPECT_TRUE(ReadGroupTypes(groupId).empty());
    ExpectNeighbourIntact();
}

TEST_F(DeinstallTest, MissingWinIniEntryLeavesTheIniKeyAfterTheRowsAreGone) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    const LONG appId = ReadApps().back().id;
    Outcome outcome;
    {
        // The database connection is already open, so only the INI step misses the entry.
        CNmDb3Setup keepOpen(1);
        { GroupRecord warm; }
        // A blank entry also hides the database from a new connection, so it is put back as soon
        // as the deinstall has run and before the rows are read.
        env_.SetWinIniEntry("");
        outcome = RunDeinstall("TESSAGRP");
        env_.SetWinIniEntry(kIniFile);
    }
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.trace,
              "File not found: by GetProfileString call to get ZENTGR.INI from WIN.INI.\n");
    EXPECT_FALSE(FindGroup("TESSAGRP").has_value());
    EXPECT_EQ(ReadApps().size(), 1u);
    EXPECT_TRUE(env_.IniEntry(appId).has_value());
    ExpectNeighbourIntact();
}

TEST_F(DeinstallTest, IniEntryThatCannotBeDeletedIsReportedAfterTheRows) {
    ASSERT_EQ(RunInstall(env_.Request()).result, 0);
    // The console INI name is now taken by a directory; the database stays where it was.
    std::filesystem::remove(env_.HostPath(kIniFile));
    // A directory cannot be opened for writing even by root, so this failure does not depend on
    // the user's rights.
    std::filesystem::create_directories(env_.HostPath(kIniFile));
    const Outcome outcome = RunDeinstall("TESSAGRP");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.trace,
              "The Entry for this application was not deleted from the ZENTGR.INI file.\n");
    EXPECT_FALSE(FindGroup("TESSAGRP").has_value());
    // The neighbour's key went with the removed INI file, so the full neighbour check cannot be
    // used here and only the remaining row is counted.
    EXPECT_EQ(ReadApps().size(), 1u);
}

}  // namespace
