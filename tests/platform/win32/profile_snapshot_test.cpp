// A snapshot gives one thread's reads a single view of the profile files for one call:
// another program's change shows at the next call, this process's own writes show at once,
// and other threads are not held to the view.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/file_watch_posix.h"
#include "platform/win32/profile.h"
#include "platform/win32/profile_snapshot.h"
#include "tests/platform/win32/profile_files.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

using profile_test::OverwriteInPlace;
using profile_test::ReadS;

class ProfileSnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = prefix_.Path("drive_c/view.ini");
        prefix_.WriteFile(path_, "[S]\nk=1\n");
    }

    TempPrefix prefix_;
    std::string path_;
};

TEST_F(ProfileSnapshotTest, AnotherProgramsChangeShowsAtTheNextCall) {
    {
        ProfileSnapshot call;
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
        OverwriteInPlace(path_, "[S]\nk=2\n");
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");  // the call's view
    }
    EXPECT_EQ(ReadS("C:\\view.ini"), "2");  // outside a call: the file as it is now
    ProfileSnapshot next;
    EXPECT_EQ(ReadS("C:\\view.ini"), "2");
}

// What other programs changed is learnt once per call, at its first read: reading another
// file, or the same one under another name, does not look at the notices again. Outside a
// call every read looks.
TEST_F(ProfileSnapshotTest, ACallLooksForOtherProgramsChangesOnce) {
    prefix_.WriteFile(prefix_.Path("drive_c/second.ini"), "[S]\nk=b\n");
    ASSERT_EQ(ReadS("C:\\second.ini"), "b");  // kept from before the call
    const std::uint64_t before = zent_files::FileWatch::Looks();
    {
        ProfileSnapshot call;
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
        EXPECT_EQ(ReadS("C:\\second.ini"), "b");
        EXPECT_EQ(ReadS("c:/VIEW.INI"), "1");
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    }
    EXPECT_EQ(zent_files::FileWatch::Looks() - before, 1u);
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    EXPECT_EQ(ReadS("C:\\second.ini"), "b");
    EXPECT_EQ(zent_files::FileWatch::Looks() - before, 3u);

    // A write of this process ends the view: the call looks again.
    {
        ProfileSnapshot call;
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
        ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "c", "C:\\second.ini"));
        EXPECT_EQ(ReadS("C:\\second.ini"), "c");
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    }
    EXPECT_EQ(zent_files::FileWatch::Looks() - before, 5u);
}

TEST_F(ProfileSnapshotTest, ABareNameAndItsFullPathShareOneView) {
    const std::string bare = prefix_.Path("drive_c/windows/bare.ini");
    prefix_.WriteFile(bare, "[S]\nk=1\n");
    ProfileSnapshot call;
    EXPECT_EQ(ReadS("bare.ini"), "1");
    OverwriteInPlace(bare, "[S]\nk=2\n");
    EXPECT_EQ(ReadS("C:\\WINDOWS\\bare.ini"), "1");
    EXPECT_EQ(ReadS("bare.ini"), "1");
}

TEST_F(ProfileSnapshotTest, AWriteOfThisProcessShowsAtOnce) {
    ProfileSnapshot call;
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    std::thread writer([] { WritePrivateProfileStringA("S", "k", "3", "C:\\view.ini"); });
    writer.join();
    EXPECT_EQ(ReadS("C:\\view.ini"), "3");
    // The write also ended the view of files it did not touch.
    prefix_.WriteFile(prefix_.Path("drive_c/other.ini"), "[S]\nk=a\n");
    EXPECT_EQ(ReadS("C:\\other.ini"), "a");
    OverwriteInPlace(prefix_.Path("drive_c/other.ini"), "[S]\nk=b\n");
    EXPECT_EQ(ReadS("C:\\other.ini"), "a");
}

TEST_F(ProfileSnapshotTest, OtherThreadsReadTheFileAsItIsNow) {
    ProfileSnapshot call;
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    OverwriteInPlace(path_, "[S]\nk=4\n");
    std::string seen;
    std::thread other([&seen] { seen = ReadS("C:\\view.ini"); });
    other.join();
    EXPECT_EQ(seen, "4");
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
}

TEST_F(ProfileSnapshotTest, AnInnerSnapshotKeepsTheOuterView) {
    ProfileSnapshot outer;
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    {
        ProfileSnapshot inner;
        OverwriteInPlace(path_, "[S]\nk=5\n");
        EXPECT_EQ(ReadS("C:\\view.ini"), "1");
    }
    EXPECT_EQ(ProfileSnapshot::Current(), &outer);
    EXPECT_EQ(ReadS("C:\\view.ini"), "1");
}

TEST_F(ProfileSnapshotTest, AFileMissingAtTheFirstReadStaysMissingForTheCall) {
    const std::string late = prefix_.Path("drive_c/late.ini");
    {
        ProfileSnapshot call;
        EXPECT_EQ(ReadS("C:\\late.ini"), "none");
        prefix_.WriteFile(late, "[S]\nk=here\n");
        EXPECT_EQ(ReadS("C:\\late.ini"), "none");
    }
    EXPECT_EQ(ReadS("C:\\late.ini"), "here");
}

// Many files, some under long names, keep their view as a few short ones do.
TEST_F(ProfileSnapshotTest, ManyFilesAndLongNamesKeepTheirView) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        const std::string base = "f" + std::to_string(i) + std::string(i % 3 == 0 ? 150 : 0, 'x');
        prefix_.WriteFile(prefix_.Path("drive_c/" + base + ".ini"), "[S]\nk=1\n");
        names.push_back("C:\\" + base + ".ini");
    }
    ProfileSnapshot call;
    for (const std::string& name : names) {
        EXPECT_EQ(ReadS(name.c_str()), "1") << name;
    }
    for (int i = 0; i < 12; ++i) {
        const std::string base = "f" + std::to_string(i) + std::string(i % 3 == 0 ? 150 : 0, 'x');
        OverwriteInPlace(prefix_.Path("drive_c/" + base + ".ini"), "[S]\nk=2\n");
    }
    for (const std::string& name : names) {
        EXPECT_EQ(ReadS(name.c_str()), "1") << name;
    }
}

}  // namespace
