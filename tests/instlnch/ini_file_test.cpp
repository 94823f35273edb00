// IniFile against real INI files in a temporary prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "instlnch.h"
#include "platform/win32/path.h"
#include "tests/support/temp_prefix.h"

namespace {

namespace fs = std::filesystem;

// Writes, reads, deletes and walks INI entries in files below a temporary prefix, and looks at the
// host file directly where the stored bytes matter. The fixture holds one IniFile for
// C:\CONF\TEST.INI, whose directory each test creates first, because a write does not create
// missing directories. Get returns a character count, while Write and the deletions return
// non-zero on success. A walk has state: IteratorReset loads a section's key list and returns its
// size, and each IteratorGet takes the next key from that list until it returns 0.
class IniFileTest : public ::testing::Test {
  protected:
    std::string Host(const char* windowsPath) { return ZentHostPath(windowsPath); }
    std::string ReadAll(const char* windowsPath) {
        std::ifstream in(Host(windowsPath));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Members are built in this order and destroyed in reverse, so the prefix exists before the
    // IniFile and outlives it.
    zent_test::TempPrefix prefix_;
    IniFile ini_{CString("C:\\CONF\\TEST.INI")};
};

TEST_F(IniFileTest, WriteCreatesFileAndGetReadsBack) {
    fs::create_directories(Host("C:\\CONF"));
    ASSERT_NE(ini_.Write("Apps", "7", "C:\\APPS\\tool.exe"), 0);
    ASSERT_NE(ini_.Write("Apps", "8", "first"), 0);
    ASSERT_NE(ini_.Write("Apps", "8", "second"), 0);

    CString value;
    // The count leaves out the terminator: eight characters of "C:\APPS\" and eight of "tool.exe"
    // make 16.
    EXPECT_EQ(ini_.Get("Apps", "7", value), 16);
    EXPECT_STREQ(value, "C:\\APPS\\tool.exe");
    // Section names match without regard to case, and the second write to key 8 replaced the first
    // one.
    EXPECT_EQ(ini_.Get("APPS", "8", value), 6);
    EXPECT_STREQ(value, "second");
    EXPECT_EQ(ini_.Get("Apps", "missing", value), 0);
    // A missing key empties the value. The walk behaves differently and leaves its arguments alone
    // when it has nothing to give.
    EXPECT_STREQ(value, "");
    EXPECT_EQ(ini_.GetFileName(), CString("C:\\CONF\\TEST.INI"));
}

TEST_F(IniFileTest, GetReadsAtMost127Characters) {
    fs::create_directories(Host("C:\\CONF"));
    const std::string longValue(200, 'v');
    ASSERT_NE(ini_.Write("Apps", "long", longValue.c_str()), 0);
    CString value;
    // The 200 characters are cut without an error, and the returned count is that of the cut text.
    EXPECT_EQ(ini_.Get("Apps", "long", value), 127);
    EXPECT_EQ(std::string(value), longValue.substr(0, 127));
}

TEST_F(IniFileTest, DeleteEntryAndSection) {
    fs::create_directories(Host("C:\\CONF"));
    ASSERT_NE(ini_.Write("Apps", "1", "one"), 0);
    ASSERT_NE(ini_.Write("Apps", "2", "two"), 0);
    ASSERT_NE(ini_.Write("Other", "keep", "yes"), 0);

    EXPECT_NE(ini_.DeleteEntry("Apps", "1"), 0);
    // Deleting what is not there leaves the section without it, and succeeds.
    EXPECT_NE(ini_.DeleteEntry("Apps", "99"), 0);
    CString value;
    EXPECT_EQ(ini_.Get("Apps", "1", value), 0);
    EXPECT_EQ(ini_.Get("Apps", "99", value), 0);
    EXPECT_EQ(ini_.Get("Apps", "2", value), 3);

    EXPECT_NE(ini_.DeleteSection("Apps"), 0);
    EXPECT_EQ(ini_.Get("Apps", "2", value), 0);
    EXPECT_EQ(ini_.Get("Other", "keep", value), 3);
    EXPECT_NE(ini_.Flush(), 0);
}

TEST_F(IniFileTest, WriteToAnUnwritablePlaceFailsAndKeepsWhatIsThere) {
    // The INI name is taken by a directory: nothing can be written there, even by root.
    fs::create_directories(Host("C:\\CONF\\TEST.INI"));
    EXPECT_EQ(ini_.Write("Apps", "1", "one"), 0);
    EXPECT_TRUE(fs::is_directory(Host("C:\\CONF\\TEST.INI")));

    // A file in a directory that does not exist.
    IniFile nowhere{CString("C:\\NO\\SUCH\\DIR\\X.INI")};
    EXPECT_EQ(nowhere.Write("Apps", "1", "one"), 0);
    // Checking the topmost missing directory shows that no part of the path was created.
    EXPECT_FALSE(fs::exists(Host("C:\\NO")));
}

TEST_F(IniFileTest, MalformedFileIsReadAndKeptOnWrite) {
    fs::create_directories(Host("C:\\CONF"));
    const std::string original =
        "garbage line without equals\r\n[Apps]\r\n1=one\r\n=no key\r\n\x01\x02\x7f\r\n"
        "[Other]\r\nx=" +
        std::string(5000, 'y');  // no trailing newline
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before it is read.
    std::ofstream(Host("C:\\CONF\\TEST.INI"), std::ios::binary) << original;

    CString value;
    EXPECT_EQ(ini_.Get("Apps", "1", value), 3);
    ASSERT_NE(ini_.Write("Apps", "2", "two"), 0);
    EXPECT_EQ(ini_.Get("Apps", "2", value), 3);
    const std::string after = ReadAll("C:\\CONF\\TEST.INI");
    EXPECT_NE(after.find("garbage line without equals"), std::string::npos);
    // The last line is long and has no newline. It must survive whole when the write puts a new
    // key into the section before it.
    EXPECT_NE(after.find(std::string(5000, 'y')), std::string::npos);
}

TEST_F(IniFileTest, WalkOfAnEmptyOrMissingSection) {
    fs::create_directories(Host("C:\\CONF"));
    // "Empty" has a header and no key, and keys follow it in the next section.
    ASSERT_NE(ini_.Write("Empty", "gone", "x"), 0);
    ASSERT_NE(ini_.DeleteEntry("Empty", "gone"), 0);
    ASSERT_NE(ini_.Write("Apps", "1", "one"), 0);
    // This pins the layout the test depends on: the next header and its key come straight after
    // the empty section, so a walk that ran past the section would hand out "1".
    ASSERT_NE(ReadAll("C:\\CONF\\TEST.INI").find("[Empty]\n\n[Apps]\n1=one"), std::string::npos)
        << ReadAll("C:\\CONF\\TEST.INI");
    for (const char* section : {"Empty", "Missing"}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(ini_.IteratorReset(section), 0);
        // The preset text shows that IteratorGet writes nothing when it returns 0.
        CString key("untouched");
        EXPECT_EQ(ini_.IteratorGet(key), 0);
        EXPECT_STREQ(key, "untouched");
    }
}

TEST_F(IniFileTest, WalkHandsOutEveryKeyThenStops) {
    fs::create_directories(Host("C:\\CONF"));
    ASSERT_NE(ini_.Write("Apps", "alpha", "1"), 0);
    ASSERT_NE(ini_.Write("Apps", "beta", "22"), 0);
    ASSERT_NE(ini_.Write("Apps", "gamma", "333"), 0);

    // The size counts each key with its terminator: 6 + 5 + 6 = 17.
    EXPECT_EQ(ini_.IteratorReset("Apps"), 17);  // "alpha\0beta\0gamma\0"
    CString key;
    CString value;
    ASSERT_EQ(ini_.IteratorGet(key, value), 1);
    EXPECT_STREQ(key, "alpha");
    EXPECT_STREQ(value, "1");
    // Both forms advance the same walk, so they can be mixed. This one skips the value and still
    // moves on to the next key.
    ASSERT_EQ(ini_.IteratorGet(key), 1);
    EXPECT_STREQ(key, "beta");
    ASSERT_EQ(ini_.IteratorGet(key, value), 1);
    EXPECT_STREQ(key, "gamma");
    EXPECT_STREQ(value, "333");

    key = "after";
    value = "after";
    EXPECT_EQ(ini_.IteratorGet(key, value), 0);
    // The end is lasting: both forms return 0 again and again, and neither goes back to the first
    // key.
    EXPECT_EQ(ini_.IteratorGet(key), 0);
    EXPECT_STREQ(key, "after");
    EXPECT_STREQ(value, "after");
}

// Writes the INI file with one section "Big" whose key list takes `listChars` characters
// or a little more; returns the key names.
std::set<std::string> WriteBigSection(const std::string& hostFile, std::size_t listChars) {
    std::set<std::string> keys;
    std::ofstream out(hostFile, std::ios::trunc);
    out << "[Big]\n";
    std::size_t total = 0;
    // Each key adds 29 characters and a terminator, 30 in all, and the loop ends once the total
    // reaches the wanted size. For 1500 that is after exactly 50 keys.
    for (int i = 0; total < listChars; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "key-%05d-padding-padding-pad", i);  // 29 characters
        out << name << "=v\n";
        keys.insert(name);
        total += std::strlen(name) + 1;
    }
    // The stream closes as the function returns, so the caller finds a complete file.
    return keys;
}

TEST_F(IniFileTest, WalkGrowsItsBufferForLongKeyLists) {
    fs::create_directories(Host("C:\\CONF"));
    struct Case {
        const char* name;
        std::size_t listChars;
    };
    // These are 50, 100 and 400 keys of 30 characters each, so the totals are met exactly. The
    // largest stays below the limit of 12288 that the next test crosses.
    const Case cases[] = {{"fits the first buffer", 1500},
                          {"needs the second buffer", 3000},
                          {"needs the sixth buffer", 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten in each round while the IniFile stays the same, so the reset has
        // to read it afresh.
        std::set<std::string> written = WriteBigSection(Host("C:\\CONF\\TEST.INI"), c.listChars);
        std::size_t expectedChars = 0;
        for (const std::string& k : written) {
            expectedChars += k.size() + 1;
        }
        EXPECT_EQ(ini_.IteratorReset("Big"), static_cast<int>(expectedChars));
        std::set<std::string> walked;
        CString key;
        while (ini_.IteratorGet(key)) {
            walked.insert(std::string(key));
        }
        // The comparison as sets leaves the order of the keys open.
        EXPECT_EQ(walked, written);
    }
}

TEST_F(IniFileTest, WalkGivesUpBeyond12288Characters) {
    fs::create_directories(Host("C:\\CONF"));
    WriteBigSection(Host("C:\\CONF\\TEST.INI"), 12300);
    // 410 keys take 12300 characters, 12 over the limit. The reset then reports 0 and gives no
    // partial list, so the walk ends at once.
    EXPECT_EQ(ini_.IteratorReset("Big"), 0);
    CString key("untouched");
    EXPECT_EQ(ini_.IteratorGet(key), 0);
    EXPECT_STREQ(key, "untouched");
}

TEST_F(IniFileTest, SetFileNameAbandonsTheWalk) {
    fs::create_directories(Host("C:\\CONF"));
    ASSERT_NE(ini_.Write("Apps", "a", "1"), 0);
    ASSERT_NE(ini_.Write("Apps", "b", "2"), 0);
    IniFile other;
    EXPECT_STREQ(other.GetFileName(), "");
    other.SetFileName("C:\\CONF\\TEST.INI");
    // A walk with keys left has to be under way, or the 0 after the change of name would prove
    // nothing.
    ASSERT_GT(other.IteratorReset("Apps"), 0);
    other.SetFileName("C:\\CONF\\OTHER.INI");
    CString key("untouched");
    EXPECT_EQ(other.IteratorGet(key), 0);
    EXPECT_STREQ(key, "untouched");
}

}  // namespace
