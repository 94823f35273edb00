// Profile reads keep each file parsed between calls; these tests change files behind the
// profile functions' back, the way an administrator's editor or another program does, and
// check that every read still gives what the file holds at that moment.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win32/profile.h"
#include "tests/platform/win32/profile_files.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

using profile_test::OverwriteInPlace;
using profile_test::ReadS;

// Sets both time stamps of the file to `seconds` after the epoch.
void SetTimes(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ProfileRereadTest, ChangesOfTheSameSizeInTheSameInstantAreSeen) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/same.ini");
    prefix.WriteFile(path, "[S]\nk=1\n");
    // Each rewrite keeps size and inode and is made within one time-stamp tick of the read
    // before it: only the text tells the versions apart.
    for (char digit : std::string("2345678")) {
        ASSERT_EQ(ReadS("C:\\same.ini", "k"), std::string(1, static_cast<char>(digit - 1)));
        OverwriteInPlace(path, std::string("[S]\nk=") + digit + "\n");
        EXPECT_EQ(ReadS("C:\\same.ini", "k"), std::string(1, digit));
    }
}

TEST(ProfileRereadTest, AnOldFileChangedLaterIsSeen) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/old.ini");
    prefix.WriteFile(path, "[S]\nk=old\n");
    SetTimes(path, 1000000000);
    EXPECT_EQ(ReadS("C:\\old.ini", "k"), "old");
    EXPECT_EQ(ReadS("C:\\old.ini", "k"), "old");  // now read from what was kept
    OverwriteInPlace(path, "[S]\nk=new\n");       // same size; the time stamps move on
    EXPECT_EQ(ReadS("C:\\old.ini", "k"), "new");
    // Replaced by another file carrying the old file's exact time stamps and size.
    const std::string other = prefix.Path("drive_c/other.ini");
    prefix.WriteFile(other, "[S]\nk=rep\n");
    SetTimes(other, 1000000000);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(ReadS("C:\\old.ini", "k"), "rep");
}

TEST(ProfileRereadTest, RemovedFileGivesTheDefaultAndAPipeIsNotOpened) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/gone.ini");
    prefix.WriteFile(path, "[S]\nk=here\n");
    EXPECT_EQ(ReadS("C:\\gone.ini", "k"), "here");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(ReadS("C:\\gone.ini", "k"), "none");
    // A pipe in the file's place would block a reader that opens it until a writer comes.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadS("C:\\gone.ini", "k"), "none");
}

TEST(ProfileRereadTest, AFileRenamedToAnotherCaseIsFoundUnderItsNewName) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/Dir/ren.ini");
    prefix.WriteFile(path, "[S]\nk=first\n");
    EXPECT_EQ(ReadS("C:\\DIR\\REN.INI", "k"), "first");
    const std::string renamed = prefix.Path("drive_c/Dir/Ren.Ini");
    ASSERT_EQ(::rename(path.c_str(), renamed.c_str()), 0);
    prefix.WriteFile(renamed, "[S]\nk=second\n");
    EXPECT_EQ(ReadS("C:\\DIR\\REN.INI", "k"), "second");
    ASSERT_EQ(::unlink(renamed.c_str()), 0);
    EXPECT_EQ(ReadS("C:\\DIR\\REN.INI", "k"), "none");
    // Back under a third spelling, and read by the same text again and again.
    prefix.WriteFile(prefix.Path("drive_c/Dir/rEn.iNi"), "[S]\nk=third\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadS("C:\\DIR\\REN.INI", "k"), "third");
        EXPECT_EQ(ReadS("c:/dir/ren.ini", "k"), "third");
    }
}

TEST(ProfileRereadTest, ReadersOnManyThreadsSeeOnlyWholeVersions) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "0", "C:\\busy.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "0", "C:\\busy.ini"));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                // Both keys are written together below, so a whole version has a == b or
                // a == b + 1; anything else was read from two different versions of a key.
                const int b = std::stoi(ReadS("C:\\busy.ini", "b"));
                const int a = std::stoi(ReadS("C:\\busy.ini", "a"));
                if (a < b) {
                    ++torn;
                }
            }
        });
    }
    for (int i = 1; i <= 200; ++i) {
        ASSERT_TRUE(
            WritePrivateProfileStringA("S", "a", std::to_string(i).c_str(), "C:\\busy.ini"));
        ASSERT_TRUE(
            WritePrivateProfileStringA("S", "b", std::to_string(i).c_str(), "C:\\busy.ini"));
    }
    done = true;
    for (auto& r : readers) {
        r.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ReadS("C:\\busy.ini", "a"), "200");
    EXPECT_EQ(ReadS("C:\\busy.ini", "b"), "200");
}

// A profile file larger than its limit is neither read nor rewritten: reads give their
// defaults, writes fail and leave it as it was. At the limit it is read and written.
TEST(ProfileRereadTest, AFileOverTheSizeLimitIsNeitherReadNorRewritten) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/big.ini");
    struct Case {
        std::uintmax_t size;
        bool used;
    } cases[] = {{ZENT_PROFILE_FILE_MAX_BYTES + 1u, false}, {ZENT_PROFILE_FILE_MAX_BYTES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        prefix.WriteFile(path, "[S]\nk=v\n");
        std::filesystem::resize_file(path, c.size);  // the rest is one line of NULs
        EXPECT_EQ(ReadS("C:\\big.ini", "k"), c.used ? "v" : "none");
        EXPECT_EQ(WritePrivateProfileStringA("T", "n", "w", "C:\\big.ini"), c.used ? TRUE : FALSE);
        EXPECT_EQ(std::filesystem::file_size(path) > c.size, c.used);
    }
}

// A write to a FIFO in a profile file's place fails at once instead of waiting for a
// writer; it runs in a child that a bounded alarm ends if it waits.
TEST(ProfileRereadTest, AWriteToAFifoInTheFilesPlaceFailsWithoutWaiting) {
    TempPrefix prefix;
    const std::string path = prefix.Path("drive_c/pipe.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        ::_exit(WritePrivateProfileStringA("S", "k", "v", "C:\\pipe.ini") == FALSE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the write waited until its alarm";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
