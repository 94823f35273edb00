#include "platform/afx/cstring.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CStringTest, ConstructionNeverHoldsANul) {
    EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString("abc", 2), "ab");
    EXPECT_EQ(CString("a\0bc", 4).GetLength(), 1);
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_TRUE(CString('\0', 3).IsEmpty());
    EXPECT_TRUE(CString('x', -1).IsEmpty());
    EXPECT_EQ(CString(std::string("ab\0cd", 5)).GetLength(), 2);

    CString s("hello");
    s.SetAt(2, '\0');
    EXPECT_EQ(s, "he");
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CStringTest, IndexingOutsideTheTextIsHarmless) {
    CString s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[2], 'c');
    EXPECT_EQ(s.GetAt(3), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    s.SetAt(5, 'z');
    s.SetAt(1, 'B');
    EXPECT_EQ(s, "aBc");
}

TEST(CStringTest, ConcatenationAndAssignment) {
    CString a("foo");
    CString b = a + "bar";
    EXPECT_EQ(b, "foobar");
    EXPECT_EQ("<" + a + '>', "<foo>");
    b += a;
    b += '!';
    b += static_cast<const char*>(nullptr);
    EXPECT_EQ(b, "foobarfoo!");
    a = a.Mid(1);  // assigning from a view of itself
    EXPECT_EQ(a, "oo");
    CString moved(std::move(b));
    EXPECT_EQ(moved, "foobarfoo!");
}

TEST(CStringTest, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    } cases[] = {
        {"abc", "abc", 0, 0},     {"abc", "abd", -1, -1}, {"b", "abc", 1, 1},
        {"ABC", "abc", -1, 0},    {"abc", "ab", 1, 1},    {"", "", 0, 0},
        {"Zeta", "alpha", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        CString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.compare);
        EXPECT_EQ(a.CompareNoCase(c.b), c.noCase);
        EXPECT_EQ(a == c.b, c.compare == 0);
        EXPECT_EQ(c.b == a, c.compare == 0);
        EXPECT_EQ(a != CString(c.b), c.compare != 0);
        EXPECT_EQ(a < c.b, c.compare < 0);
        EXPECT_EQ(c.b<a, c.compare> 0);
        EXPECT_EQ(a >= c.b, c.compare >= 0);
        EXPECT_EQ(a <= CString(c.b), c.compare <= 0);
    }
}

TEST(CStringTest, CutsClampToTheText) {
    CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Left(2), "ab"},    {s.Left(0), ""},      {s.Left(99), "abcdef"},  {s.Left(-1), ""},
        {s.Mid(4), "ef"},     {s.Mid(2, 3), "cde"}, {s.Mid(5, 9), "f"},      {s.Mid(9), ""},
        {s.Mid(-2, 2), "ab"}, {s.Right(2), "ef"},   {s.Right(99), "abcdef"}, {s.Right(0), ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].want);
    }
}

TEST(CStringTest, FindAndReverseFind) {
    CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("b", 3), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
}

TEST(CStringTest, FormatHasNoLengthLimit) {
    CString s;
    s.Format("%d-%s-%c", 42, "x", 'y');
    EXPECT_EQ(s, "42-x-y");
    std::string big(5000, 'q');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.Right(2), "q]");
    // An argument may be the string being formatted.
    s = "abc";
    s.Format("%s%s", static_cast<const char*>(s), static_cast<const char*>(s));
    EXPECT_EQ(s, "abcabc");
}

TEST(CStringTest, BufferAccess) {
    CString s("abc");
    char* p = s.GetBuffer(10);
    EXPECT_STREQ(p, "abc");
    std::snprintf(p, 11, "%s", "0123456789");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "0123456789");

    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer();  // up to the first NUL
    EXPECT_EQ(s, "012");

    p = s.GetBufferSetLength(5);
    std::memcpy(p, "hello", 5);
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, "hell");

    p = s.GetBuffer(8);
    std::memcpy(p, "ab\0cdefg", 8);
    s.ReleaseBuffer(8);  // an explicit length still stops at a NUL
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CStringTest, CaseAndTrim) {
    CString s("  Mixed Case\t\r\n");
    s.TrimRight();
    EXPECT_EQ(s, "  Mixed Case");
    s.TrimLeft();
    EXPECT_EQ(s, "Mixed Case");
    EXPECT_EQ(CString(s).MakeUpper(), "MIXED CASE");
    EXPECT_EQ(CString(s).MakeLower(), "mixed case");
    CString q("\"quoted\"");
    q.TrimLeft('"');
    q.TrimRight('"');
    EXPECT_EQ(q, "quoted");
    CString blank("   ");
    blank.TrimLeft();
    EXPECT_TRUE(blank.IsEmpty());
    CString x("xxaxx");
    x.TrimRight("x");
    EXPECT_EQ(x, "xxa");
}

TEST(CStringTest, Replace) {
    CString s("a\\b\\c");
    EXPECT_EQ(s.Replace('\\', '/'), 2);
    EXPECT_EQ(s, "a/b/c");
    EXPECT_EQ(s.Replace("/", "::"), 2);
    EXPECT_EQ(s, "a::b::c");
    EXPECT_EQ(s.Replace("zz", "y"), 0);
    EXPECT_EQ(s, "a::b::c");
}

}  // namespace
