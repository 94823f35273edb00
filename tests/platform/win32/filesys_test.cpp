/*
 * Checks path resolution, the current directory of each drive, and the splitting and joining of
 * paths, largely against tables of expected text. The fixture builds a temporary prefix whose
 * drive_c serves as C:, then makes C:\work current, so relative inputs have a known base. That
 * directory belongs to the whole process and moves the host's own directory with it, which is why
 * the fixture saves the host directory and puts it back. The split and join tests work on text
 * alone and need no fixture.
 */
#include "platform/win32/filesys.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/path.h"
#include "tests/support/temp_prefix.h"

namespace {

namespace fs = std::filesystem;
using zent_test::TempPrefix;

// A return of 0 means failure and becomes "<fail>", so the table can expect a failure like any
// other text. The string is built from the returned length, so a wrong count shows as a mismatch.
std::string Full(const char* path) {
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
    return n == 0 ? std::string("<fail>") : std::string(buf, n);
}

std::string Cwd() {
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return std::string(buf, n);
}

// Gives each test C:\work as its current directory and puts the process back as it was.
class FileSysTest : public ::testing::Test {
  protected:
    // The host directory is read first, because SetCurrentDirectoryA moves it. The folders must
    // exist before that call, since a missing directory is refused.
    void SetUp() override {
        hostCwd_ = fs::current_path();
        prefix_.MakeDir("drive_c/work/sub");
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    }
    // C: goes back to its root so that the next test does not inherit a remembered folder. The
    // host directory comes last, because the call before it moves the host too. Both steps run
    // while prefix_ still exists, as members are destroyed after TearDown.
    void TearDown() override {
        SetCurrentDirectoryA("C:\\");
        fs::current_path(hostCwd_);
    }

    TempPrefix prefix_;
    fs::path hostCwd_;
};

TEST_F(FileSysTest, FullPathResolution) {
    // The drive letter keeps its case, slashes become single backslashes, and dots and spaces at
    // the end of a part are dropped. ".." stops at the root, or at the share of a network path:
    // \\server\share\..\..\b gives \\server\share\b. A drive without a root uses its remembered
    // directory, so C:rel\f lands in C:\work, while D:, which has none, starts at D:\.
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\dir\\x", "C:\\dir\\x"},
        {"c:\\dir\\a b\\x.ini", "c:\\dir\\a b\\x.ini"},
        {"C:\\", "C:\\"},
        {"C:\\dir\\\\x", "C:\\dir\\x"},
        {"C:\\dir.\\x ", "C:\\dir\\x"},
        {"C:\\dir \\x.", "C:\\dir\\x"},
        {"C:\\dir/x", "C:\\dir\\x"},
        {"c:/dir/x.dll", "c:\\dir\\x.dll"},
        {"C:\\dir\\.\\a\\..\\x", "C:\\dir\\x"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\dir\\.", "C:\\dir"},
        {"C:\\dir\\..", "C:\\"},
        {"C:", "C:\\work"},
        {"C:rel\\f", "C:\\work\\rel\\f"},
        {"D:rel", "D:\\rel"},
        {"x.ini", "C:\\work\\x.ini"},
        {".\\DATABASE", "C:\\work\\DATABASE"},
        {"..\\up", "C:\\up"},
        {"\\rooted\\f", "C:\\rooted\\f"},
        {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        {"\\\\server\\share\\..\\..\\b", "\\\\server\\share\\b"},
        {"//server/share/x", "\\\\server\\share\\x"},
        {"", "<fail>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Full(c.in), c.want);
    }
    char buf[4];
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof buf, buf, nullptr), 0u);
}

TEST_F(FileSysTest, FullPathBufferSizeAndFilePart) {
    char buf[32];
    char* part = nullptr;
    // Success returns the length without the NUL, here 15. A path that ends in a backslash has no
    // file part, so the pointer left by this call must be reset to null by the next.
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\file.txt", sizeof buf, buf, &part), 15u);
    EXPECT_STREQ(part, "file.txt");
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\", sizeof buf, buf, &part), 7u);
    EXPECT_EQ(part, nullptr);

    // With too little room the result is 16, the size needed with the NUL, and the buffer keeps
    // its text. The last call shows that exactly 16 bytes are enough.
    char small[8] = "keepme";
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\file.txt", sizeof small, small, nullptr), 16u);
    EXPECT_STREQ(small, "keepme");
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\file.txt", 16, buf, nullptr), 15u);
}

TEST_F(FileSysTest, CurrentDirectory) {
    EXPECT_EQ(Cwd(), "C:\\work");
    // The host reports its directory with symbolic links resolved, so the expected path is made
    // canonical before comparing.
    EXPECT_EQ(fs::current_path(), fs::canonical(prefix_.Path("drive_c/work")));

    ASSERT_TRUE(SetCurrentDirectoryA("SUB"));  // relative, in another case
    // The reported directory keeps the caller's spelling, while the host is in the folder really
    // named "sub".
    EXPECT_EQ(Cwd(), "C:\\work\\SUB");
    EXPECT_EQ(fs::current_path(), fs::canonical(prefix_.Path("drive_c/work/sub")));

    // A refused change must leave the previous directory in force, which the check after these
    // four calls confirms.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
    EXPECT_FALSE(SetCurrentDirectoryA("\\\\server\\share"));
    EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    EXPECT_EQ(Cwd(), "C:\\work\\SUB");

    char small[4] = "abc";
    // C:\work\SUB has 11 characters, so 12 bytes are needed with the NUL.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 12u);
    EXPECT_STREQ(small, "abc");
}

TEST_F(FileSysTest, DrivesRememberTheirDirectories) {
    // Drives count from 1 for A:, so 3 is C: and 7 is G:. Numbers outside 1 to 26 are refused, as
    // is a letter with no drive behind it, and the current drive stays.
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_EQ(_chdrive(7), -1);  // no g: yet
    EXPECT_EQ(_chdrive(0), -1);
    EXPECT_EQ(_chdrive(27), -1);
    EXPECT_EQ(_getdrive(), 3);

    prefix_.MakeDir("gdrive/tools");
    prefix_.LinkDrive('g', prefix_.Path("gdrive"));
    ASSERT_EQ(_chdrive(7), 0);
    EXPECT_EQ(_getdrive(), 7);
    // A drive not visited before starts at its root.
    EXPECT_EQ(Cwd(), "G:\\");
    ASSERT_TRUE(SetCurrentDirectoryA("tools"));
    EXPECT_EQ(Cwd(), "G:\\tools");
    EXPECT_EQ(Full("C:x"), "C:\\work\\x");  // C: still remembers its directory

    ASSERT_EQ(_chdrive(3), 0);
    EXPECT_EQ(Cwd(), "C:\\work");
    // Changing the drive also moves the host process to the directory remembered for that drive.
    EXPECT_EQ(fs::current_path(), fs::canonical(prefix_.Path("drive_c/work")));
    EXPECT_EQ(Full("g:y"), "g:\\tools\\y");
}

TEST(SplitPathTest, SplitsLikeTheRuntime) {
    // The extension starts at the last dot after the last separator: y.tar.gz splits into y.tar
    // and .gz, a.b\c has none, and .hidden is all extension. A server name is part of the
    // directory, not a drive.
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\apps\\tool.exe", "C:", "\\apps\\", "tool", ".exe"},
        {"\\apps\\tool.exe", "", "\\apps\\", "tool", ".exe"},
        {"tool.exe", "", "", "tool", ".exe"},
        {"c:tool", "c:", "", "tool", ""},
        {"C:\\a.b\\c", "C:", "\\a.b\\", "c", ""},
        {"C:/x/y.tar.gz", "C:", "/x/", "y.tar", ".gz"},
        {"C:\\dir\\", "C:", "\\dir\\", "", ""},
        {"\\\\server\\share\\f.txt", "", "\\\\server\\share\\", "f", ".txt"},
        {".hidden", "", "", "", ".hidden"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    char fname[_MAX_FNAME];
    // Null outputs are skipped, so a caller can ask for one part alone.
    _splitpath("C:\\d\\only.txt", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "only");
}

TEST(SplitPathTest, PartsAreCutToTheirLimits) {
    // The directory has 302 characters and the name 400. Each is cut to its own limit less one for
    // the NUL, and a cut part does not shift the next, so the extension still arrives whole.
    std::string longName(400, 'n');
    std::string longDir = "\\" + std::string(300, 'd') + "\\";
    std::string path = "C:" + longDir + longName + ".e";
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path.c_str(), drive, dir, fname, ext);
    EXPECT_EQ(std::string(dir), longDir.substr(0, _MAX_DIR - 1));
    EXPECT_EQ(std::string(fname), longName.substr(0, _MAX_FNAME - 1));
    EXPECT_STREQ(ext, ".e");
}

TEST(SplitPathTest, MakePath) {
    // Missing punctuation is added only around parts that are present: "C" gains a colon, "\apps"
    // a closing backslash and "exe" a dot. A directory ending in a forward slash is already
    // closed, and no root is put after the drive, so D: with dir/ stays relative.
    struct Case {
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
        const char* want;
    } cases[] = {
        {"C:", "\\apps\\", "tool", ".exe", "C:\\apps\\tool.exe"},
        {"C", "\\apps", "tool", "exe", "C:\\apps\\tool.exe"},
        {nullptr, nullptr, "tool", nullptr, "tool"},
        {"", "", "x", "", "x"},
        {"D:", "dir/", "f", ".e", "D:dir/f.e"},
        {"C:", "\\apps\\", "", "", "C:\\apps\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        char path[_MAX_PATH];
        _makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.want);
    }
    // The 600 characters overrun the result, which is cut to leave room for the NUL.
    std::string huge(600, 'h');
    char path[_MAX_PATH];
    _makepath(path, "C:", huge.c_str(), "f", "e");
    EXPECT_EQ(std::string(path).size(), static_cast<size_t>(_MAX_PATH - 1));
}

}  // namespace
