#include "platform/win32/profile.h"

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_prefix.h"

namespace {

using zent_test::TempPrefix;

// Splits a NUL-separated list ending with an empty name.
std::vector<std::string> ListOf(const char* buf) {
    std::vector<std::string> names;
    // The step uses names.back(), which the body has just added, so it moves past that name and
    // its NUL. The list must end with a second NUL, or the walk runs on into whatever follows; a
    // buffer that starts with NUL gives an empty vector.
    for (const char* p = buf; *p; p += names.back().size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

using Names = std::vector<std::string>;

// googletest builds a new fixture object for each test, so what one test writes or deletes in
// app.ini is not there for the next.
class ProfileTest : public ::testing::Test {
  protected:
    // A file with the features the look-ups must cope with: comments, blanks around names
    // and values, quotes, mixed case, CRLF line ends and no final line end.
    void SetUp() override {
        file_ = prefix_.Path("drive_c/app.ini");
        prefix_.WriteFile(file_,
                          "; leading comment\r\n"
                          "[General]\r\n"
                          "  Name  =  Some Value  \r\n"
                          "Quoted=\"  padded  \"\r\n"
                          "Single='x'\r\n"
                          "Half=\"open\r\n"
                          "Empty=\r\n"
                          "Number= 42 \r\n"
                          "Negative=-7\r\n"
                          "Junk=12abc\r\n"
                          "no equals sign here\r\n"
                          "\r\n"
                          "[ Other Section ]\r\n"
                          "key=other");
    }

    // The buffer has one byte more than the call is told of, all filled with '#', so a missing
    // terminator shows up at buf[n]. A size of 0 cannot go through here, as nothing would be
    // written and buf[0] would stay '#'; that case calls the function directly.
    std::string Get(const char* section, const char* key, const char* def = "", DWORD size = 256) {
        std::vector<char> buf(size + 1, '#');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, "C:\\app.ini");
        EXPECT_EQ(buf[n], '\0');
        // Built from the returned count and not from the first NUL, so a wrong count changes the
        // result.
        return std::string(buf.data(), n);
    }

    TempPrefix prefix_;
    std::string file_;
};

// Names match without regard to case or to blanks around them, tabs, form feeds and carriage
// returns included. One matching pair of quotes is taken off and the blanks inside it stay, but a
// lone opening quote is part of the value. A key that is present with nothing after the = gives an
// empty string, not the default. The default itself loses its trailing blanks, and a null one
// counts as empty.
TEST_F(ProfileTest, ValueLookups) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string want;
    } cases[] = {
        {"General", "Name", "", "Some Value"},
        {"GENERAL", "name", "", "Some Value"},
        {"general", "NAME", "", "Some Value"},
        {"General", "Quoted", "", "  padded  "},
        {"General", "Single", "", "x"},
        {"General", "Half", "", "\"open"},
        {"General", "Empty", "dflt", ""},
        {"General", "Missing", "dflt", "dflt"},
        {"General", "Missing", nullptr, ""},
        {"General", "Missing", "trailing   ", "trailing"},
        {"Nowhere", "Name", "dflt", "dflt"},
        {"Other Section", "KEY", "", "other"},
        {"General", "no equals sign here", "dflt", "dflt"},
        {"General", "; leading comment", "dflt", "dflt"},
        {" \tGeneral\v", "\f Name \r", "", "Some Value"},
        {"General", " \t ", "dflt", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Get(c.section, c.key, c.def), c.want);
    }
}

TEST_F(ProfileTest, TooSmallBufferCutsToSizeMinusOne) {
    struct Case {
        DWORD size;
        std::string want;
    } cases[] = {{11, "Some Value"}, {10, "Some Valu"}, {2, "S"}, {1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string got = Get("General", "Name", "", c.size);
        EXPECT_EQ(got, c.want);
        // Holds for the first row too: "Some Value" has 10 characters and fits exactly in 11 bytes
        // with its NUL.
        EXPECT_EQ(got.size(), c.size - 1);
    }
    // With a size of 0 there is no room even for the terminator, so the call must return 0 and
    // leave the byte alone.
    char untouched = '#';
    EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", &untouched, 0, "C:\\app.ini"), 0u);
    EXPECT_EQ(untouched, '#');
    // The default is cut the same way.
    EXPECT_EQ(Get("General", "Missing", "abcdef", 4), "abc");
}

TEST_F(ProfileTest, KeyAndSectionLists) {
    char buf[256];
    DWORD n = GetPrivateProfileStringA("general", nullptr, "", buf, sizeof buf, "C:\\app.ini");
    // Names come in file order with the file's own spelling. Empty is listed although it has no
    // value, while the comment and the line without = are not keys.
    Names keys{"Name", "Quoted", "Single", "Half", "Empty", "Number", "Negative", "Junk"};
    EXPECT_EQ(ListOf(buf), keys);
    size_t total = 0;
    for (const auto& k : keys) {
        total += k.size() + 1;
    }
    // The count takes in the NUL after each name but not the extra one that ends the list, which
    // is why buf[n] must be NUL.
    EXPECT_EQ(n, total);
    EXPECT_EQ(buf[n], '\0');

    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "C:\\app.ini");
    EXPECT_EQ(ListOf(buf), (Names{"General", "Other Section"}));
    // "General" is 7 characters and "Other Section" 13, each with its NUL; the blanks inside the
    // brackets are not part of the name.
    EXPECT_EQ(n, 8u + 14u);

    // A missing section lists nothing but gives the default.
    n = GetPrivateProfileStringA("Nowhere", nullptr, "", buf, sizeof buf, "C:\\app.ini");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ProfileTest, SectionReadGivesEveryKeyWithTheValueALookUpGives) {
    std::vector<char> buf(512, '#');
    DWORD n = GetPrivateProfileSectionA(" GENERAL ", buf.data(), 512, "C:\\app.ini");
    const Names entries{"Name=Some Value", "Quoted=  padded  ", "Single=x",    "Half=\"open",
                        "Empty=",          "Number=42",         "Negative=-7", "Junk=12abc"};
    EXPECT_EQ(ListOf(buf.data()), entries);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry);
        // Cutting at the first = gives back the key, so each entry can be compared with a single
        // look-up of the same key.
        const std::string key = entry.substr(0, entry.find('='));
        EXPECT_EQ(key + "=" + Get("General", key.c_str()), entry);
    }
    EXPECT_EQ(buf[n], '\0');

    // A missing section or file gives an empty list; a list that does not fit is cut.
    for (const char* file : {"C:\\app.ini", "C:\\missing.ini"}) {
        SCOPED_TRACE(file);
        n = GetPrivateProfileSectionA("Nowhere", buf.data(), 512, file);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(buf[0], '\0');
    }
    std::vector<char> small(20, '#');
    // The first entry, "Name=Some Value", has 15 characters and would need 17 bytes with its own
    // NUL and the list's. Told 16, the call keeps 14 characters and puts the two NULs at 14 and
    // 15; the 4 bytes beyond are there to catch an overrun.
    n = GetPrivateProfileSectionA("General", small.data(), 16, "C:\\app.ini");
    EXPECT_EQ(n, 14u);
    EXPECT_EQ(small[14], '\0');
    EXPECT_EQ(small[15], '\0');
    EXPECT_EQ(small[16], '#') << "wrote past the buffer";
}

TEST_F(ProfileTest, CutListsReturnSizeMinusTwo) {
    // "General\0Other Section\0" is 22 characters; it needs 23 bytes.
    for (DWORD size : {23u, 22u, 12u, 9u, 3u, 2u}) {
        SCOPED_TRACE(size);
        std::vector<char> buf(size + 4, '#');
        DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), size, "C:\\app.ini");
        if (size >= 23) {
            EXPECT_EQ(n, 22u);
        } else {
            EXPECT_EQ(n, size - 2);
            EXPECT_EQ(buf[size - 2], '\0');
            EXPECT_EQ(buf[size - 1], '\0');
        }
        EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
    }
}

TEST_F(ProfileTest, IntegerLookups) {
    struct Case {
        const char* key;
        INT def;
        // Digits are read up to the first other character, so 12abc gives 12, and text with no
        // leading number gives 0. The default is used only when the key is missing or its value is
        // empty.
        INT want;
    } cases[] = {{"Number", 5, 42}, {"Negative", 5, -7}, {"Junk", 5, 12},
                 {"Name", 5, 0},    {"Empty", 5, 5},     {"Missing", 9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The function returns a UINT; the cast turns the bits of -7 back into a negative number
        // for the comparison.
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("General", c.key, c.def, "C:\\app.ini")),
                  c.want);
    }
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    char buf[32];
    EXPECT_EQ(GetPrivateProfileStringA("a", "b", "dflt", buf, sizeof buf, "C:\\none.ini"), 4u);
    EXPECT_STREQ(buf, "dflt");
    EXPECT_EQ(GetPrivateProfileIntA("a", "b", 3, "C:\\none.ini"), 3u);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "C:\\none.ini"), 0u);
    // A network path, which has no drive letter, also gives the default.
    EXPECT_EQ(GetPrivateProfileStringA("a", "b", "", buf, sizeof buf, "\\\\server\\x.ini"), 0u);
}

TEST_F(ProfileTest, WritesKeepEverythingElse) {
    // The replaced line keeps the file's spelling, Name, not the caller's NAME, and loses the
    // blanks it had around name and value.
    ASSERT_TRUE(WritePrivateProfileStringA("general", "NAME", "new", "C:\\app.ini"));
    // A new key goes after the section's last line that is not blank, so the empty line before the
    // next header stays where it was.
    ASSERT_TRUE(WritePrivateProfileStringA("General", "Added", "1", "C:\\app.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Other Section", "key", nullptr, "C:\\app.ini"));
    // A new section is set off by an empty line and takes the CRLF line ends the file already
    // uses.
    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", "C:\\app.ini"));
    EXPECT_EQ(prefix_.ReadFile(file_),
              "; leading comment\r\n"
              "[General]\r\n"
              "Name=new\r\n"
              "Quoted=\"  padded  \"\r\n"
              "Single='x'\r\n"
              "Half=\"open\r\n"
              "Empty=\r\n"
              "Number= 42 \r\n"
              "Negative=-7\r\n"
              "Junk=12abc\r\n"
              "no equals sign here\r\n"
              "Added=1\r\n"
              "\r\n"
              "[ Other Section ]\r\n"
              "\r\n"
              "[New]\r\n"
              "k=v\r\n");
    EXPECT_EQ(Get("General", "name"), "new");
    EXPECT_EQ(Get("New", "K"), "v");
}

TEST_F(ProfileTest, DeletingKeysAndSections) {
    // Deleting a key or section that is not there counts as success.
    ASSERT_TRUE(WritePrivateProfileStringA("General", "Missing", nullptr, "C:\\app.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, "C:\\app.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", nullptr, nullptr, "C:\\app.ini"));
    // The empty line that closed General goes with it, and the last line gains the line end it
    // lacked.
    EXPECT_EQ(prefix_.ReadFile(file_), "; leading comment\r\n[ Other Section ]\r\nkey=other\r\n");
    EXPECT_EQ(Get("General", "Name", "gone"), "gone");
    // Deleting from a file that does not exist does not create it.
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", nullptr, "C:\\absent.ini"));
    EXPECT_FALSE(prefix_.Exists("drive_c/absent.ini"));
}

TEST(ProfileWriteTest, CreatesFileAndSectionInTheWindowsDirectory) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Key", "Value", "ZENTGR.INI"));
    ASSERT_TRUE(WriteProfileStringA("Tarnlink user info", "INI file", "C:\\ZENT\\ZENTGR.INI"));
    // A new file gets plain LF line ends and no empty line before its first section.
    EXPECT_EQ(prefix.ReadFile("drive_c/windows/ZENTGR.INI"), "[Sec]\nKey=Value\n");
    EXPECT_EQ(prefix.ReadFile(prefix.WinIni()),
              "[Tarnlink user info]\nINI file=C:\\ZENT\\ZENTGR.INI\n");
    char buf[64];
    EXPECT_EQ(GetProfileStringA("tarnlink user info", "ini file", "", buf, sizeof buf), 18u);
    EXPECT_STREQ(buf, "C:\\ZENT\\ZENTGR.INI");
    // A bare name in another case finds the same file.
    EXPECT_EQ(GetPrivateProfileStringA("sec", "key", "", buf, sizeof buf, "zentgr.ini"), 5u);
    // A negative default passes through the unsigned return type with its bits unchanged.
    EXPECT_EQ(GetProfileIntA("Tarnlink user info", "missing", -3), static_cast<UINT>(-3));
    // No such directory: nothing to create the file in.
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "C:\\no\\such\\dir\\x.ini"));
}

TEST(ProfileWriteTest, RefusesLineBreaksThatWouldForgeEntries) {
    TempPrefix prefix;
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v\n[Evil]\nx=1", "C:\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a\r\nb", "v", "C:\\x.ini"));
    // A ] in a section name would end the header early, and an = in a key would move the split
    // between key and value, so both are refused like line breaks.
    EXPECT_FALSE(WritePrivateProfileStringA("S]x", "a", "v", "C:\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a=b", "v", "C:\\x.ini"));
    EXPECT_EQ(prefix.ReadFile("drive_c/x.ini"), "[S]\nk=v\n");
}

TEST(ProfileWriteTest, ReadOnlyFileOrDirectoryIsLeftIntact) {
    TempPrefix prefix;
    const std::string original = "[S]\nk=old\n";
    prefix.WriteFile("drive_c/ro/file.ini", original);
    ::chmod(prefix.Path("drive_c/ro/file.ini").c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\ro\\file.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", nullptr, nullptr, "C:\\ro\\file.ini"));
    EXPECT_EQ(prefix.ReadFile("drive_c/ro/file.ini"), original);

    prefix.WriteFile("drive_c/rodir/file.ini", original);
    ::chmod(prefix.Path("drive_c/rodir").c_str(), 0555);
    // Only the directory's mode was changed here, so a write needs a writable directory even when
    // the file already exists.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\rodir\\file.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", "C:\\rodir\\other.ini"));
    EXPECT_EQ(prefix.ReadFile("drive_c/rodir/file.ini"), original);
    EXPECT_FALSE(prefix.Exists("drive_c/rodir/other.ini"));
}

TEST(ProfileWriteTest, MalformedFileIsReadAndKept) {
    TempPrefix prefix;
    std::string longLine(100000, 'z');
    static const char kGarbage[] = "\x01\x02\xff binary \0 junk";
    // The length is given because the text holds a NUL, at which a string built from the pointer
    // alone would stop; the 1 taken off is the literal's own terminator.
    std::string garbage(kGarbage, sizeof kGarbage - 1);
    const std::string content =
        "[A\n" + garbage + "\n=novalue\n" + longLine + "\nk=" + longLine + "\n[B]\nlast=1";
    prefix.WriteFile("drive_c/bad.ini", content);
    char buf[16];
    // The header [A has no closing bracket and still opens section A, and the 100000-character
    // value is cut to the 15 that fit.
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", buf, sizeof buf, "C:\\bad.ini"), 15u);
    EXPECT_EQ(GetPrivateProfileStringA("B", "last", "", buf, sizeof buf, "C:\\bad.ini"), 1u);
    ASSERT_TRUE(WritePrivateProfileStringA("B", "more", "2", "C:\\bad.ini"));
    // The last line had no line end, so one is added before the new key; all the bytes before it
    // stay as they were.
    EXPECT_EQ(prefix.ReadFile("drive_c/bad.ini"), content + "\nmore=2\n");
}

TEST(ProfileWriteTest, TwoProcessesWritingAtOnceLoseNothing) {
    TempPrefix prefix;
    constexpr int kWrites = 150;
    // From here both processes run the same loop on one file, with keys that differ by their
    // prefix, so a key that is missing at the end was overwritten by the other process's write.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
        std::string key = std::string(who) + std::to_string(i);
        // The write stands before && so that it is still made after an earlier one has failed.
        ok = WritePrivateProfileStringA("Shared", key.c_str(), "v", "C:\\shared.ini") && ok;
    }
    // The child leaves by _exit so that it runs neither the destructors of this test nor the tests
    // that follow.
    if (child == 0) {
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting comes before the read, so the child's last writes are in the file when the keys are
    // counted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ok);
    std::vector<char> buf(64 * 1024);
    GetPrivateProfileStringA("Shared", nullptr, "", buf.data(), buf.size(), "C:\\shared.ini");
    Names keys = ListOf(buf.data());
    // 300 keys of at most 10 bytes each, NUL included, fit well within the buffer, so a lower
    // count means lost writes and not a cut list.
    EXPECT_EQ(keys.size(), 2u * kWrites);
    for (const char* w : {"child", "parent"}) {
        for (int i = 0; i < kWrites; ++i) {
            std::string key = std::string(w) + std::to_string(i);
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
        }
    }
}

}  // namespace
