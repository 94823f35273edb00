/*
 * Checks CFile and CStdioFile against real files in a temporary directory, where drive_c stands
 * for C: and names match whatever their case. Each test first makes its own TempPrefix, because
 * the Windows paths opened afterwards resolve inside it. Most checks come in pairs: what the file
 * object reports, then what ReadFile finds on disk. The refusal tests therefore also show that a
 * failed open changes nothing. The later tests turn to sharing between open files and to the
 * line-end translation of CStdioFile.
 */
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/afx/afx.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

TEST(FileTest, WriteThenReadThroughAWindowsPath) {
    TempPrefix prefix;
    // The directory is made as Data but opened as DATA and as data, so existing names must be
    // found without regard to case. The new file keeps the spelling given to Open, Blob.bin.
    prefix.MakeDir("drive_c/Data");
    {
        CFile out;
        ASSERT_TRUE(out.Open("C:\\DATA\\Blob.bin", CFile::modeCreate | CFile::modeWrite));
        // The zero byte in the middle shows that the count rules and not a terminator: 3 + 1 + 3 =
        // 7 bytes.
        out.Write("abc\0def", 7);
        EXPECT_EQ(out.GetLength(), 7u);
        out.Close();
        EXPECT_FALSE(out.IsOpen());
    }
    EXPECT_EQ(prefix.ReadFile("drive_c/Data/Blob.bin"), std::string("abc\0def", 7));
    CFile in("c:\\data\\blob.bin", CFile::modeRead | CFile::shareDenyNone);
    char buf[16];
    EXPECT_EQ(in.Read(buf, sizeof buf), 7u);
    EXPECT_EQ(std::string(buf, 7), std::string("abc\0def", 7));
    // At the end of the file Read returns 0 and does not throw.
    EXPECT_EQ(in.Read(buf, sizeof buf), 0u);
    in.SeekToBegin();
    EXPECT_EQ(in.Read(buf, 2), 2u);
    EXPECT_EQ(in.GetPosition(), 2u);
}

TEST(FileTest, OpenFailuresReportTheirCause) {
    TempPrefix prefix;
    // Nobody may write, the owner included, so both opens for writing are refused. The one with
    // modeCreate must be refused before it truncates, or "keep" would be gone at the end.
    prefix.WriteFile("drive_c/ro.txt", "keep");
    ::chmod(prefix.Path("drive_c/ro.txt").c_str(), 0444);
    // modeCreate makes a file but not its parent directories, so a missing directory gives
    // fileNotFound just as a missing file does. A network path and an empty name have no place
    // under the prefix and give badPath.
    struct Case {
        const char* name;
        UINT flags;
        int cause;
    } cases[] = {
        {"C:\\missing.txt", CFile::modeRead, CFileException::fileNotFound},
        {"C:\\no\\dir\\x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {"C:\\ro.txt", CFile::modeWrite, CFileException::accessDenied},
        {"C:\\ro.txt", CFile::modeCreate | CFile::modeReadWrite, CFileException::accessDenied},
        {"\\\\server\\share\\x", CFile::modeRead, CFileException::badPath},
        {"", CFile::modeRead, CFileException::badPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name, c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        // The exception carries the name as the caller wrote it, not the Linux path it maps to.
        EXPECT_EQ(error.m_strFileName, c.name);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(prefix.ReadFile("drive_c/ro.txt"), "keep");
}

// Linux-only seam: a symbolic link at the last name is refused when the caller asks, and
// followed otherwise; a link among the directories (a drive letter) is followed either way.
TEST(FileTest, ALinkAtTheNameIsRefusedWhenAsked) {
    TempPrefix prefix;
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    prefix.WriteFile("outside.txt", "keep");
    ASSERT_EQ(::symlink(prefix.Path("outside.txt").c_str(), prefix.Path("gdrive/link.txt").c_str()),
              0);
    // This link points to a file that does not exist. An open with modeCreate that followed it
    // would create absent.txt, which the stat check below would notice.
    ASSERT_EQ(
        ::symlink(prefix.Path("absent.txt").c_str(), prefix.Path("gdrive/dangling.txt").c_str()),
        0);
    const UINT create = CFile::modeCreate | CFile::modeWrite;
    for (const char* name : {"g:\\link.txt", "g:\\dangling.txt"}) {
        SCOPED_TRACE(name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(name, create | CFile::modeRefuseLink, &error));
        EXPECT_EQ(error.m_cause, CFileException::badPath);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(prefix.ReadFile("outside.txt"), "keep");
    EXPECT_EQ(prefix.ReadFile("absent.txt"), "");
    // ReadFile gives an empty string for a missing file too, so only stat can tell "not created"
    // from "created empty".
    struct stat st;
    EXPECT_NE(::stat(prefix.Path("absent.txt").c_str(), &st), 0) << "nothing created";
    {
        CFile plain;
        EXPECT_TRUE(plain.Open("g:\\plain.txt", create | CFile::modeRefuseLink));
    }
    CFile followed;
    // Following the link with modeCreate truncates its target, which is why outside.txt reads as
    // empty afterwards.
    EXPECT_TRUE(followed.Open("g:\\link.txt", create));
    followed.Close();
    EXPECT_EQ(prefix.ReadFile("outside.txt"), "") << "without the flag the link is followed";
}

// On Linux, opening a FIFO for reading only or writing only normally blocks until the other end is
// opened, so an open that waited would hang this test. A directory can be opened for reading
// there, so its refusal has to come from a check of the file's kind.
TEST(FileTest, WhatIsNotAPlainFileIsRefusedWithoutWaiting) {
    TempPrefix prefix;
    prefix.MakeDir("drive_c/dir");
    // Nobody ever opens the other end of this FIFO.
    ASSERT_EQ(::mkfifo(prefix.Path("drive_c/pipe").c_str(), 0644), 0);
    struct Case {
        const char* name;
        UINT flags;
    } cases[] = {
        {"C:\\pipe", CFile::modeRead | CFile::shareDenyNone},
        {"C:\\pipe", CFile::modeRead},
        {"C:\\pipe", CFile::modeWrite},
        {"C:\\pipe", CFile::modeCreate | CFile::modeReadWrite},
        {"C:\\dir", CFile::modeRead | CFile::shareDenyNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name, c.flags, &error));
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
        EXPECT_FALSE(file.IsOpen());
        // The text class must refuse the same names. Only its result is checked, not the cause.
        CStdioFile text;
        EXPECT_FALSE(text.Open(c.name, c.flags | CFile::typeText, &error));
    }
}

TEST(FileTest, OpeningConstructorThrowsAPointer) {
    TempPrefix prefix;
    // Without this flag the test would pass if nothing were thrown, since the checks in the
    // handler would simply not run.
    bool caught = false;
    try {
        CFile file("C:\\missing.txt", CFile::modeRead);
    } catch (CFileException* e) {
        caught = true;
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_NE(e->GetErrorMessage().Find("C:\\missing.txt"), -1);
        // The exception arrives as a pointer, and whoever catches it has to release it with
        // Delete.
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

TEST(FileTest, ExclusiveOpenKeepsOthersOutAndTheContentIntact) {
    TempPrefix prefix;
    CStdioFile owner("C:\\trace.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    owner.WriteString("owned\n");
    owner.Flush();

    CFile other;
    CFileException error;
    // The second opener asks for truncation, so the sharing check must come before it for "owned"
    // to survive.
    EXPECT_FALSE(other.Open("C:\\trace.txt", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    // Denying nobody does not help a reader here: the owner's own mode already keeps everyone out.
    EXPECT_FALSE(other.Open("C:\\trace.txt", CFile::modeRead | CFile::shareDenyNone, &error));
    owner.Close();
    EXPECT_EQ(prefix.ReadFile("drive_c/trace.txt"), "owned\r\n");

    // Readers that deny nobody share with each other.
    CFile r1("C:\\trace.txt", CFile::modeRead | CFile::shareDenyNone);
    CFile r2("C:\\trace.txt", CFile::modeRead | CFile::shareDenyNone);
    EXPECT_TRUE(r1.IsOpen() && r2.IsOpen());
}

// Compatibility mode is exclusive whatever the access: a holder in that mode keeps every
// other opener out, and nobody gets in beside another holder.
TEST(FileTest, CompatibilityModeIsExclusiveForEveryAccess) {
    TempPrefix prefix;
    prefix.WriteFile("drive_c/shared.txt", "kept\n");
    struct Case {
        const char* name;
        UINT holder;
        UINT other;
    };
    // The creator stands last on purpose. Its final, successful open empties shared.txt, so a case
    // placed after it would no longer find "kept\n".
    const Case cases[] = {
        {"compat reader, compat reader", CFile::modeRead, CFile::modeRead},
        {"compat reader, reader denying none", CFile::modeRead,
         CFile::modeRead | CFile::shareDenyNone},
        {"reader denying none, compat reader", CFile::modeRead | CFile::shareDenyNone,
         CFile::modeRead},
        {"compat writer, compat reader", CFile::modeWrite | CFile::modeNoTruncate, CFile::modeRead},
        {"compat reader, compat creator", CFile::modeRead, CFile::modeCreate | CFile::modeWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStdioFile holder;
        ASSERT_TRUE(holder.Open("C:\\shared.txt", c.holder));
        CStdioFile other;
        CFileException error;
        EXPECT_FALSE(other.Open("C:\\shared.txt", c.other, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        holder.Close();
        EXPECT_EQ(prefix.ReadFile("drive_c/shared.txt"), "kept\n");
        // The same object opens once the holder has closed, which shows that the holder caused the
        // refusal and that a failed open leaves the object usable.
        EXPECT_TRUE(other.Open("C:\\shared.txt", c.other));
    }
}

TEST(FileTest, TextLines) {
    TempPrefix prefix;
    // Mixes a CR LF end, a bare line feed, an empty line and a last line with no end. Each counts
    // as a line, and the CString form of ReadString returns it without its line end.
    prefix.WriteFile("drive_c/lines.txt", "first\r\nsecond\n\nlast");
    CStdioFile in("C:\\lines.txt", CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<std::string> lines;
    while (in.ReadString(line)) {
        lines.emplace_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last"}));
    EXPECT_FALSE(in.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    in.SeekToBegin();
    // Room for three characters and the terminator, so "first" is split: "fir" now, and "st\n"
    // from the next call. Unlike the CString form, this one keeps the line feed.
    char buf[4];
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "fir");
    char whole[32];
    ASSERT_NE(in.ReadString(whole, sizeof whole), nullptr);
    EXPECT_STREQ(whole, "st\n");

    CStdioFile out("C:\\out.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    out.WriteString("a line\n");
    out.WriteString("");
    out.WriteString("no end");
    // "a line\n" takes 8 bytes on disk and "no end" takes 6, giving 14. The empty string adds
    // nothing, not even a line end.
    EXPECT_EQ(out.GetLength(), 14u);
    out.Close();
    EXPECT_EQ(prefix.ReadFile("drive_c/out.txt"), "a line\r\nno end");
}

// Text mode (asked for, or by default when binary is not asked for) stores every line feed
// as CR LF and reads CR LF back as a line feed; binary mode stores the bytes as they are.
TEST(FileTest, TextModeStoresLineFeedsAsCrLf) {
    TempPrefix prefix;
    struct Case {
        const char* name;
        UINT type;
        const char* onDisk;
    };
    // Each line feed gains a CR whatever stands before it, so a written "two\r\n" is stored as
    // "two\r\r\n".
    const Case cases[] = {
        {"text", CFile::typeText, "one\r\n\r\ntwo\r\r\n"},
        {"default", 0, "one\r\n\r\ntwo\r\r\n"},
        {"binary", CFile::typeBinary, "one\n\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CStdioFile out("C:\\lines.txt", CFile::modeCreate | CFile::modeWrite | c.type);
            out.WriteString("one\n");
            // Goes through Write, so translation is checked there as well as in WriteString. The
            // size leaves out the terminating zero.
            const char rest[] = "\ntwo\r\n";
            out.Write(rest, sizeof rest - 1);
        }
        EXPECT_EQ(prefix.ReadFile("drive_c/lines.txt"), c.onDisk);

        CStdioFile in("C:\\lines.txt", CFile::modeRead | c.type);
        char buf[32] = {};
        const UINT n = in.Read(buf, sizeof buf - 1);
        // Reading drops only the CR right before a line feed: "two\r\r\n" comes back as "two\r\n".
        // Every mode thus returns exactly what was written.
        const std::string expected =
            c.type == CFile::typeBinary ? c.onDisk : std::string("one\n\ntwo\r\n");
        EXPECT_EQ(std::string(buf, n), expected);
    }
}

}  // namespace
