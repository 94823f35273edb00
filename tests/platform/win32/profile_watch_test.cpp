// A profile file kept parsed is used again without a look at it while the kernel tells of
// no change to it. These tests change files in the ways such a watch could miss: through
// another name of the same file, by swapping a directory on the way to it, and from a
// forked child that shares the parent's queue of notices.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/fault_injection.h"
#include "tests/platform/win32/profile_files.h"
#include "tests/support/temp_prefix.h"

namespace {

using profile_test::OverwriteInPlace;
using profile_test::ReadS;
using zent_test::TempPrefix;

TEST(ProfileWatchTest, AWriteThroughAnotherLinkToTheFileIsSeen) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/linked.ini");
    prefix.WriteFile(path, "[S]\nk=1\n");
    std::filesystem::create_directories(prefix.Path("drive_c/elsewhere"));
    const std::string other = prefix.Path("drive_c/elsewhere/other.ini");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    for (char digit : std::string("234")) {
        ASSERT_EQ(ReadS("C:\\linked.ini"), std::string(1, static_cast<char>(digit - 1)));
        OverwriteInPlace(other, std::string("[S]\nk=") + digit + "\n");
        EXPECT_EQ(ReadS("C:\\linked.ini"), std::string(1, digit));
    }
}

// The file under the old directory never changes, so nothing tells of the swap; the new
// file is still read within a fraction of a second.
TEST(ProfileWatchTest, ADirectorySwappedOnTheWayToTheFileIsSeenSoon) {
    TempPrefix prefix;
    const std::string dir = prefix.Path("drive_c/conf");
    std::filesystem::create_directories(dir);
    prefix.WriteFile(dir + "/swap.ini", "[S]\nk=old\n");
    ASSERT_EQ(ReadS("C:\\conf\\swap.ini"), "old");
    ASSERT_EQ(ReadS("C:\\conf\\swap.ini"), "old");
    std::filesystem::rename(dir, dir + ".before");
    std::filesystem::create_directories(dir);
    prefix.WriteFile(dir + "/swap.ini", "[S]\nk=new\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(ReadS("C:\\conf\\swap.ini"), "new");
}

// The child reads the file after the parent changed it. Were the child to take the
// notice from the queue it shares with its parent, the parent would go on using the old
// text.
TEST(ProfileWatchTest, AForkedChildsReadsLeaveTheParentItsNotices) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/shared.ini");
    prefix.WriteFile(path, "[S]\nk=1\n");
    ASSERT_EQ(ReadS("C:\\shared.ini"), "1");
    OverwriteInPlace(path, "[S]\nk=2\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(ReadS("C:\\shared.ini") == "2" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadS("C:\\shared.ini"), "2");
}

// Where no watch can be had (the kernel limits them per user), every read looks at the
// file itself: a rewrite of the same size within one time-stamp tick and a swapped
// directory both show at the next read.
TEST(ProfileWatchTest, WithoutWatchesEveryReadLooksAtTheFile) {
    TempPrefix prefix;
    const std::string dir = prefix.Path("drive_c/nowatch");
    std::filesystem::create_directories(dir);
    prefix.WriteFile(dir + "/plain.ini", "[S]\nk=1\n");
    ZentFailRawCall(ZentRawCall::Watch, ENOSPC, 1, 1 << 30);
    for (char digit : std::string("234")) {
        ASSERT_EQ(ReadS("C:\\nowatch\\plain.ini"), std::string(1, static_cast<char>(digit - 1)));
        OverwriteInPlace(dir + "/plain.ini", std::string("[S]\nk=") + digit + "\n");
        EXPECT_EQ(ReadS("C:\\nowatch\\plain.ini"), std::string(1, digit));
    }
    std::filesystem::rename(dir, dir + ".before");
    std::filesystem::create_directories(dir);
    prefix.WriteFile(dir + "/plain.ini", "[S]\nk=9\n");
    EXPECT_EQ(ReadS("C:\\nowatch\\plain.ini"), "9");
    EXPECT_GT(ZentRawCallsSeen(ZentRawCall::Watch), 0) << "no watch was asked for";
    ZentClearRawFaults();
}

}  // namespace
