// Profile writes that could not be read back, names with blanks around them, files that
// start with a byte-order mark, and the lock between writers.
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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
