#include "platform/win32/path.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/afx/afx.h"
#include "platform/win32/filesys.h"
#include "platform/win32/profile.h"
#include "tests/support/temp_prefix.h"

namespace {

namespace fs = std::filesystem;
using zent_test::TempPrefix;

// Making a directory of a prefix current also moves the host process there; the prefix is
// deleted at the end of its test, so the host directory is put back first.
class HostDirectoryKept {
  public:
    HostDirectoryKept() : saved_(fs::current_path()) {}
    ~HostDirectoryKept() {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }

  private:
    fs::path saved_;
};

TEST(PathTest, PrefixIsReadOnEveryCallAndLaidOut) {
    TempPrefix a;
    EXPECT_EQ(ZentPrefixDir(), a.Root());
    EXPECT_TRUE(fs::is_directory(a.Path("drive_c/windows")));
    EXPECT_TRUE(fs::is_symlink(a.Path("dosdevices/c:")));
    EXPECT_EQ(fs::read_symlink(a.Path("dosdevices/c:")), "../drive_c");

    std::string other = a.MakeDir("second/prefix");
    ::setenv("ZENT_PREFIX", other.c_str(), 1);
    EXPECT_EQ(ZentPrefixDir(), other);
    EXPECT_TRUE(fs::is_directory(other + "/drive_c/windows"));
    ::setenv("ZENT_PREFIX", a.Root().c_str(), 1);
}

TEST(PathTest, DefaultPrefixIsUnderHome) {
    TempPrefix scratch;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string home = scratch.MakeDir("home");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("ZENT_PREFIX");
    EXPECT_EQ(ZentPrefixDir(), home + "/.zent");
    EXPECT_TRUE(fs::is_directory(home + "/.zent/drive_c/windows"));
    if (oldHome) {
        ::setenv("HOME", savedHome.c_str(), 1);
    }
    ::setenv("ZENT_PREFIX", scratch.Root().c_str(), 1);
}

TEST(PathTest, WindowsPathsMapThroughTheirDrive) {
    HostDirectoryKept hostDirectory;
    TempPrefix prefix;
    const std::string c = prefix.Path("dosdevices/c:");
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    const std::string g = prefix.Path("dosdevices/g:");
    prefix.WriteFile("drive_c/Zent/zentgr.ini", "");
    prefix.WriteFile("gdrive/TLDev/Bin/Plugin.DLL", "");

    struct Case {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\WINDOWS\\win.ini", c + "/windows/win.ini"},
        {"c:/windows", c + "/windows"},
        {"C:\\ZENT\\ZENTGR.INI", c + "/Zent/zentgr.ini"},       // matched ignoring case
        {"c:\\zent\\new\\File.ini", c + "/Zent/new/File.ini"},  // missing parts kept as written
        {"C:\\Zent\\.\\sub\\..\\zentgr.ini", c + "/Zent/zentgr.ini"},
        {"C:\\dir\\", c + "/dir/"},
        {"C:\\", c + "/"},
        {"G:\\tldev\\bin\\plugin.dll", g + "/TLDev/Bin/Plugin.DLL"},
        {"g:\\TLDEV\\BIN\\PLUGIN.DLL", g + "/TLDev/Bin/Plugin.DLL"},
        // A Windows path never names a host path: rooted names are on the current drive,
        // relative ones under the Windows current directory (C:\), ".." stops at the root.
        {"/already/a/host/path", c + "/already/a/host/path"},
        {"\\tmp\\x.exe", c + "/tmp/x.exe"},
        {"relative\\dir\\f.txt", c + "/relative/dir/f.txt"},
        {".\\DATABASE", c + "/DATABASE"},
        {"..\\..\\..\\..\\..\\etc\\passwd", c + "/etc/passwd"},
        {"C:\\..\\..\\etc", c + "/etc"},
        {"C:etc\\passwd", c + "/etc/passwd"},
        // Trailing dots and blanks of a component are not part of its name.
        {"C:\\ZENT.\\ZENTGR.INI.", c + "/Zent/zentgr.ini"},
        {"C:\\Zent \\zentgr.ini . ", c + "/Zent/zentgr.ini"},
        {"\\\\server\\share\\file", ""},
        {"//server/share/file", ""},
        {"//etc/passwd", ""},
        {"/\\server\\share", ""},
        {"q:\\no\\drive", ""},
        {"", ""},
    };
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.windows);
        EXPECT_EQ(ZentHostPath(k.windows), k.host);
    }
    EXPECT_EQ(ZentHostPath(nullptr), "");
    EXPECT_EQ(ZentDriveRoot('G'), prefix.Path("dosdevices/g:"));
    EXPECT_EQ(ZentDriveRoot('q'), "");
    EXPECT_EQ(ZentDriveRoot('1'), "");
}

// Windows refuses names holding ':' (outside the drive), '*', '?', '<', '>', '"', '|'
// or a control character; the host would take most of them. Such a name has no host path,
// even when a host file of that exact name exists, so opening, reading or writing it
// fails; the drive's own ':' stays accepted.
TEST(PathTest, NamesWindowsRefusesHaveNoHostPath) {
    HostDirectoryKept hostDirectory;
    TempPrefix prefix;
    const std::string c = prefix.Path("dosdevices/c:");
    prefix.LinkDrive('a', prefix.MakeDir("adrive"));
    const char* hostNames[] = {"a:b.exe", "st*r.exe", "q?.exe",    "l<t",         "g>t",
                               "q\"t",    "p|p",      "tab\tname", "bell\x01name"};
    for (const char* name : hostNames) {
        prefix.WriteFile(std::string("drive_c/apps/") + name, "x");
    }
    prefix.WriteFile("drive_c/apps/ok.exe", "x");
    prefix.WriteFile("drive_c/apps/dir:x/ok.exe", "x");
    prefix.WriteFile("adrive/b.exe", "x");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));

    struct Case {
        const char* windows;
        std::string host;  // "" = refused
    } cases[] = {
        {"C:\\apps\\a:b.exe", ""},
        {"apps\\a:b.exe", ""},
        {"C:\\apps\\st*r.exe", ""},
        {"C:\\apps\\*", ""},
        {"C:\\apps\\q?.exe", ""},
        {"C:\\apps\\l<t", ""},
        {"C:\\apps\\g>t", ""},
        {"C:\\apps\\q\"t", ""},
        {"C:\\apps\\p|p", ""},
        {"C:\\apps\\tab\tname", ""},
        {"C:\\apps\\bell\x01name", ""},
        {"C:\\apps\\dir:x\\ok.exe", ""},
        {"C::\\apps", ""},
        // The drive letter's colon, also in a drive-relative name.
        {"C:\\apps\\ok.exe", c + "/apps/ok.exe"},
        {"c:apps\\ok.exe", c + "/apps/ok.exe"},
        {"a:b.exe", prefix.Path("dosdevices/a:") + "/b.exe"},
        {"C:\\apps\\name with blanks & (marks) [1] {2} #,;=+'!.exe",
         c + "/apps/name with blanks & (marks) [1] {2} #,;=+'!.exe"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.windows);
        EXPECT_EQ(ZentHostPath(k.windows), k.host);
    }

    // The callers see the refusal as a failure.
    CFile refused;
    EXPECT_FALSE(refused.Open("C:\\apps\\st*r.exe", CFile::modeRead));
    CFile accepted;
    EXPECT_TRUE(accepted.Open("C:\\apps\\ok.exe", CFile::modeRead));
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "C:\\apps\\a:b.ini"));
    EXPECT_FALSE(prefix.Exists("drive_c/apps/a:b.ini"));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\apps\\dir:x"));
}

TEST(PathTest, RelativePathsFollowTheWindowsCurrentDirectoryNotTheHosts) {
    HostDirectoryKept hostDirectory;
    TempPrefix prefix;
    prefix.WriteFile("drive_c/work/Data/Item.TXT", "x");
    prefix.WriteFile("elsewhere/data/item.txt", "host");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));
    // The host process moves elsewhere; the Windows current directory stays.
    fs::current_path(prefix.Path("elsewhere"));
    EXPECT_EQ(ZentHostPath("data\\item.txt"), prefix.Path("dosdevices/c:/work/Data/Item.TXT"));
    EXPECT_EQ(ZentHostPath("..\\..\\..\\WINDOWS"), prefix.Path("dosdevices/c:/windows"));
    EXPECT_EQ(ZentHostPath("\\work"), prefix.Path("dosdevices/c:/work"));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
}

TEST(PathTest, WindowsDirectory) {
    TempPrefix prefix;
    char buf[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    char small[10] = "untouched";
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), 11u);
    EXPECT_STREQ(small, "untouched");
    EXPECT_EQ(ZentHostPath(buf), prefix.Path("dosdevices/c:/windows"));
}

}  // namespace
