// FilePath over the platform's drives and current directory, in a temporary prefix.
#include <gtest/gtest.h>

#include <string>

#include "filepath.h"
#include "platform/win32/filesys.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

// Runs FilePath through tables of inputs and expected texts for joining, UNC detection, directory
// changes, resolution and splitting. Constructing a FilePath keeps the text as given, while
// assigning text to an existing one resolves it against the current directory and records failure
// in Error. The current directory belongs to the process and outlives a test, so tests whose
// results depend on it set it first inside their own temporary prefix. The function here reads it
// back to check what ChDir did.
std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
}

TEST(FilePath, JoinsWithExactlyOneSeparatorAtTheSeam) {
    struct Case {
        const char* path;
        const char* text;
        const char* joined;
    };
    // One trailing separator on the left and one leading separator on the right are dropped,
    // whichever slash they are, and one backslash goes between. It is added even when a side is
    // empty, so two empty texts give a single backslash.
    const Case cases[] = {
        {"C:\\dir", "x.dll", "C:\\dir\\x.dll"},
        {"C:\\dir\\", "\\x.dll", "C:\\dir\\x.dll"},
        {"C:\\dir\\", "x.dll", "C:\\dir\\x.dll"},
        {"C:\\dir", "/x.dll", "C:\\dir\\x.dll"},
        {"C:\\dir/", "x", "C:\\dir\\x"},
        {"C:\\dir/", "/x", "C:\\dir\\x"},
        {"", "x", "\\x"},
        {"", "", "\\"},
        {"C:\\dir", "", "C:\\dir\\"},
        // Only the seam is normalised: inner separators and a second leading one stay.
        {"a/b", "c/d/", "a/b\\c/d/"},
        {"C:\\dir", "\\\\x", "C:\\dir\\\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.text);
        FilePath path(c.path);
        FilePath joined = path + c.text;
        EXPECT_STREQ(joined, c.joined);
        EXPECT_STREQ(path, c.path);  // + leaves the original alone
        path += c.text;
        EXPECT_STREQ(path, c.joined);
    }
    FilePath dir("C:\\dir");
    EXPECT_STREQ(dir + FilePath("\\sub\\x.dll"), "C:\\dir\\sub\\x.dll");
    dir += static_cast<const char*>(dir);  // appending itself reads the text before changing
    EXPECT_STREQ(dir, "C:\\dir\\C:\\dir");
    // Null counts as empty text on both sides, so the result is the same as for two empty strings
    // in the table.
    FilePath none(nullptr);
    none += nullptr;
    EXPECT_STREQ(none, "\\");
}

TEST(FilePath, IsUNCForAnythingThatDoesNotStartWithALetter) {
    struct Case {
        const char* path;
        int unc;
    };
    // Only the first character counts. "dir\\x" has no drive but starts with a letter and gives 0,
    // while ".\\x" gives 1 though it is a plain relative path.
    const Case cases[] = {
        {"\\\\server\\share", 1},
        {".\\x", 1},
        {"", 1},
        {"\\dir", 1},
        {"1dir", 1},
        {"C:\\x", 0},
        {"g:", 0},
        {"dir\\x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FilePath(c.path).IsUNC(), c.unc);
    }
}

TEST(FilePath, ChDirChangesDirectoryAndDrive) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/work/sub");
    // The host folder gdrive/tools becomes the root of drive G, so g:\bin is gdrive/tools/bin on
    // the host.
    prefix.LinkDrive('g', prefix.MakeDir("gdrive/tools"));
    prefix.MakeDir("gdrive/tools/bin");

    EXPECT_EQ(FilePath("C:\\work\\sub").ChDir(), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\work\\sub");
    // _getdrive counts from A as 1, so C is 3 and G, checked below, is 7.
    EXPECT_EQ(_getdrive(), 3);

    EXPECT_EQ(FilePath("g:\\bin").ChDir(), 0);
    // The drive letter comes back in upper case although the path was given with a small g.
    EXPECT_EQ(CurrentDirectory(), "G:\\bin");
    EXPECT_EQ(_getdrive(), 7);

    // Paths that do not start with a letter are left alone and count as done.
    for (const char* path : {"\\\\server\\share", ".\\x", "", "\\work"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FilePath(path).ChDir(), 0);
        EXPECT_EQ(CurrentDirectory(), "G:\\bin");
    }
    // A directory that does not exist, or a drive without a root, fails and changes nothing.
    for (const char* path : {"C:\\work\\missing", "q:\\x"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FilePath(path).ChDir(), 1);
        EXPECT_EQ(CurrentDirectory(), "G:\\bin");
        // Drive C exists, so a drive switch made before the failed change to C:\work\missing would
        // show here as 3.
        EXPECT_EQ(_getdrive(), 7);
    }
}

TEST(FilePath, AssignmentResolvesAgainstTheCurrentDirectory) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/work");
    ASSERT_EQ(FilePath("C:\\work").ChDir(), 0);

    struct Case {
        const char* text;
        const char* resolved;
    };
    // Unlike joining, resolution rewrites the whole text: forward slashes turn into backslashes,
    // "." and ".." are worked out, and a leading backslash takes the current drive.
    const Case cases[] = {
        {"x.txt", "C:\\work\\x.txt"},
        {"sub\\x.txt", "C:\\work\\sub\\x.txt"},
        {"..\\y", "C:\\y"},
        {".\\a/b", "C:\\work\\a\\b"},
        {"\\top", "C:\\top"},
        {"D:\\abs\\file", "D:\\abs\\file"},  // resolution does not need the path to exist
        {"\\\\server\\share\\f", "\\\\server\\share\\f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The old text must vanish without a trace, since assignment replaces it and does not join
        // to it.
        FilePath path("old");
        path = c.text;
        EXPECT_STREQ(path, c.resolved);
        EXPECT_EQ(path.Error(), 0);
    }
}

TEST(FilePath, FailedResolutionKeepsTheTextAndSetsTheError) {
    TempPrefix prefix;
    // Three characters of root plus 260 make 263, which is over the limit. The empty text is the
    // other input that cannot be resolved.
    const std::string tooLong = "C:\\" + std::string(MAX_PATH, 'x');
    for (const std::string& text : {std::string(), tooLong}) {
        SCOPED_TRACE(text.size());
        FilePath path("C:\\before");
        path = text.c_str();
        EXPECT_EQ(path.Error(), 1);
        EXPECT_STREQ(path, text.c_str());
        // Copying carries the error flag along, while the result of + starts without one, although
        // it is built from the same failed path.
        FilePath copy(path);
        EXPECT_EQ(copy.Error(), 1);
        EXPECT_EQ((path + "x").Error(), 0);
        // A later assignment that succeeds clears the flag by itself.
        path = "C:\\after";
        EXPECT_EQ(path.Error(), 0);
    }
    FilePath path;
    // Null fails like empty text. ClearError then resets the flag without a new assignment.
    path = static_cast<const char*>(nullptr);
    EXPECT_EQ(path.Error(), 1);
    path.ClearError();
    EXPECT_EQ(path.Error(), 0);
}

TEST(FilePath, AssignmentAtExactlyItsLengthLimit) {
    TempPrefix prefix;
    // Resolved against C:\ of this prefix. (An earlier test may have left the host in a
    // directory that is gone; that is no concern here.)
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    struct Case {
        std::string text;
        int err;
    } cases[] = {
        {"C:\\" + std::string(MAX_PATH - 4, 'x'), 0},  // 259 characters: the longest that fits
        {"C:\\" + std::string(MAX_PATH - 3, 'x'), 1},  // 260: one too many
        {std::string(MAX_PATH - 4, 'y'), 0},           // relative, 259 once resolved
        {std::string(MAX_PATH - 3, 'y'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        FilePath path("C:\\before");
        path = c.text.c_str();
        EXPECT_EQ(path.Error(), c.err);
        // The limit applies to the resolved text. 256 letters plus "C:\" make 259 and fit; 257
        // make 260, so that assignment fails and the bare letters are kept, although by themselves
        // they are short enough.
        const std::string expected = c.err == 0 && c.text[0] == 'y' ? "C:\\" + c.text : c.text;
        EXPECT_EQ(std::string(path), expected);
    }
}

TEST(FilePath, SplitsIntoDirectoryAndFileName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* file;
    };
    // The directory part runs up to the last separator of either kind, or to the drive colon, and
    // ends in a separator even where the input had none. Only a separator directly after the drive
    // is rewritten: "C:/apps/sub/tool" gives "C:\\apps/sub/". Nothing is resolved, so a bare file
    // name gives a single backslash.
    const Case cases[] = {
        {"C:\\apps\\tool.exe", "C:\\apps\\", "tool.exe"},
        {"\\apps\\tool.exe", "\\apps\\", "tool.exe"},
        {"tool.exe", "\\", "tool.exe"},
        {"C:tool.exe", "C:\\", "tool.exe"},
        {"C:\\apps\\", "C:\\apps\\", ""},
        {"C:/apps/sub/tool", "C:\\apps/sub/", "tool"},
        {"C:\\dir.d\\archive.tar.gz", "C:\\dir.d\\", "archive.tar.gz"},
        {"", "\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FilePath path(c.path);
        EXPECT_STREQ(path.GetDir(), c.dir);
        EXPECT_EQ(path.GetDir().Error(), 0);
        EXPECT_STREQ(path.GetFileName(), c.file);
    }
}

TEST(FilePath, IndexingAndTheModifiableStringReachThePath) {
    FilePath path("C:\\x");
    EXPECT_EQ(path[0], 'C');
    EXPECT_EQ(path[3], 'x');
    // The text has four characters, so index 4 is its terminator. An index below zero also yields
    // NUL.
    EXPECT_EQ(path[4], '\0');
    EXPECT_EQ(path[-1], '\0');
    // The reference reaches the string inside the path, so += here is CString's plain append and
    // puts in no separator: the result is C:\x.dll.
    CString& text = path;
    text += ".dll";
    EXPECT_STREQ(path, "C:\\x.dll");
}

}  // namespace
