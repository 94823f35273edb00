// Profile writes that could not be read back, names with blanks around them, files that
// start with a byte-order mark, and the lock between writers.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win32/profile.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;
namespace fs = std::filesystem;

std::string Read(const char* section, const char* key, const char* file) {
    char buf[256];
    DWORD n = GetPrivateProfileStringA(section, key, "(none)", buf, sizeof buf, file);
    return std::string(buf, n);
}

TEST(ProfileGuardTest, KeysTheFileCouldNotGiveBackAreRefused) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "1", "C:\\x.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "2", "C:\\x.ini"));
    const std::string before = prefix.ReadFile("drive_c/x.ini");
    for (const char* key : {"[T]", ";note", "  [T", "\t;x"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(WritePrivateProfileStringA("S", key, "v", "C:\\x.ini"));
    }
    EXPECT_EQ(prefix.ReadFile("drive_c/x.ini"), before);
    // A '[' or ';' inside a key is an ordinary character.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k[1];", "3", "C:\\x.ini"));
    EXPECT_EQ(Read("S", "k[1];", "C:\\x.ini"), "3");
    EXPECT_EQ(Read("S", "b", "C:\\x.ini"), "2");
}

TEST(ProfileGuardTest, BlanksAroundNamesAreNotPartOfThem) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", "C:\\x.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA(" S ", "  K\t", "2", "C:\\x.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA(" New ", " N ", "3", "C:\\x.ini"));
    EXPECT_EQ(prefix.ReadFile("drive_c/x.ini"), "[S]\nK=2\n\n[New]\nN=3\n");
    EXPECT_EQ(Read(" S", "K ", "C:\\x.ini"), "2");
    EXPECT_EQ(Read("new", " n", "C:\\x.ini"), "3");
    ASSERT_TRUE(WritePrivateProfileStringA(" S ", " K ", nullptr, "C:\\x.ini"));
    EXPECT_EQ(Read("S", "K", "C:\\x.ini"), "(none)");
}

TEST(ProfileGuardTest, ByteOrderMarkIsReadAsSuchAndKept) {
    TempPrefix prefix;
    const std::string bom = "\xEF\xBB\xBF";
    prefix.WriteFile(prefix.WinIni(),
                     bom + "[Tarnlink user info]\r\nINI file=C:\\ZENT\\ZENTGR.INI\r\n");
    char buf[64];
    ASSERT_EQ(GetProfileStringA("Tarnlink user info", "INI file", "", buf, sizeof buf), 18u);
    EXPECT_STREQ(buf, "C:\\ZENT\\ZENTGR.INI");
    // Rewriting the entry changes it in place: no second, shadowing section.
    ASSERT_TRUE(WriteProfileStringA("Tarnlink user info", "INI file", "C:\\Y.INI"));
    EXPECT_EQ(prefix.ReadFile(prefix.WinIni()),
              bom + "[Tarnlink user info]\r\nINI file=C:\\Y.INI\r\n");
    // The section list starts with the real name, not with the mark.
    ASSERT_GT(GetProfileStringA(nullptr, nullptr, "", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "Tarnlink user info");
}

TEST(ProfileGuardTest, WritesLeaveNothingBesideTheFile) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/zent");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\ZENT\\ZENTGR.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, "C:\\ZENT\\ZENTGR.INI"));
    ASSERT_TRUE(WriteProfileStringA("Tarnlink user info", "INI file", "C:\\ZENT\\ZENTGR.INI"));
    const std::pair<const char*, const char*> expected[] = {{"drive_c/zent", "ZENTGR.INI"},
                                                            {"drive_c/windows", "win.ini"}};
    for (const auto& [dir, only] : expected) {
        SCOPED_TRACE(dir);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(prefix.Path(dir))) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{only});
    }
}

TEST(ProfileGuardTest, WriterGivesUpAfterAboutFiveSecondsWhileAnotherHoldsTheLock) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "old", "C:\\ZENTGR.INI"));
    // Another writer (its own open file description) is in the middle of an update.
    const int held = ::open(prefix.DriveC().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\ZENTGR.INI"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(Read("S", "k", "C:\\ZENTGR.INI"), "old");
    ::close(held);
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "new", "C:\\ZENTGR.INI"));
    EXPECT_EQ(Read("S", "k", "C:\\ZENTGR.INI"), "new");
}

}  // namespace

// What a child process started now holds open, as the targets of its descriptors.
static std::string DescriptorsOfAChild() {
    int out[2];
    if (::pipe(out) != 0) {
        return "";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl("/bin/ls", "ls", "-l", "/proc/self/fd/", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

TEST(ProfileGuardTest, AChildStartedDuringAWriteHoldsNoneOfItsFiles) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/zent");
    // The check can see what a child inherits: a descriptor left open on purpose shows.
    const std::string marker = prefix.Path("drive_c/zent/inherited-marker");
    const int open = ::open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(open, 0);
    ASSERT_NE(DescriptorsOfAChild().find("inherited-marker"), std::string::npos);
    ::close(open);

    // Large values make every write spend most of its time with the temporary file open,
    // so children started meanwhile land inside a write again and again.
    const std::string value(200000, 'v');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 150; ++i) {
            WritePrivateProfileStringA("S", ("k" + std::to_string(i % 3)).c_str(), value.c_str(),
                                       "C:\\ZENT\\ZENTGR.INI");
        }
        done = true;
    });
    int children = 0;
    std::string held;
    while (!done) {
        const std::string fds = DescriptorsOfAChild();
        ++children;
        if (fds.find("ZENTGR.INI") != std::string::npos) {
            held = fds;
            break;
        }
    }
    writer.join();
    EXPECT_GT(children, 0);
    EXPECT_EQ(held, "") << "a child inherited the profile writer's files";
}
