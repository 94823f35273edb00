/*
 * Pins down how CString builds, indexes, joins, compares, cuts, searches and formats text, and how
 * callers write into its buffer. One rule runs through the tests: a text ends at its first NUL,
 * whatever length the caller gave. Out-of-range positions and counts are clamped or ignored, and a
 * null pointer reads as an empty text. After a write through GetBuffer, ReleaseBuffer sets the
 * length again. The last two tests repeat operations on short and long texts, including ones whose
 * source is the string's own characters.
 */
#include "platform/afx/cstring.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The given length is an upper bound: four characters of "a\0bc" leave just "a". A repeat count of
// -1 gives an empty text, as does repeating NUL itself.
TEST(CStringTest, ConstructionNeverHoldsANul) {
    EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString("abc", 2), "ab");
    EXPECT_EQ(CString("a\0bc", 4).GetLength(), 1);
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_TRUE(CString('\0', 3).IsEmpty());
    EXPECT_TRUE(CString('x', -1).IsEmpty());
    EXPECT_EQ(CString(std::string("ab\0cd", 5)).GetLength(), 2);

    CString s("hello");
    // Storing a NUL cuts the text there, so "hello" drops to length 2 and keeps length and content
    // in step.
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
    // Index 5 lies past the three characters, so the write is dropped; the text neither grows nor
    // is padded.
    s.SetAt(5, 'z');
    s.SetAt(1, 'B');
    EXPECT_EQ(s, "aBc");
}

TEST(CStringTest, ConcatenationAndAssignment) {
    CString a("foo");
    CString b = a + "bar";
    EXPECT_EQ(b, "foobar");
    // A literal on the left cannot supply a member operator, so this needs a non-member one; the
    // second step appends a single char.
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

// Compare and CompareNoCase must return exactly -1, 0 or 1, not just the right sign. "Zeta"
// against "alpha" tells them apart: 'Z' is 90 and 'a' is 97, so the exact order is -1, while
// ignoring case z follows a and gives 1.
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
        // With the operands turned round, b < a must hold exactly when a compares greater than b.
        EXPECT_EQ(c.b<a, c.compare> 0);
        EXPECT_EQ(a >= c.b, c.compare >= 0);
        EXPECT_EQ(a <= CString(c.b), c.compare <= 0);
    }
}

// A negative Mid start becomes 0 without shortening the count, so Mid(-2, 2) gives "ab" and not an
// empty text. A count past the end takes what is left, as Mid(5, 9) gives "f".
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

// Results are positions in the whole text, not offsets from the start argument: in "a.b.c" a
// search from 2 finds the second dot at 3. A start past the end gives -1, and an empty pattern
// matches at 0.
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
    // The arguments point into s itself, so the result has to be complete before the old text is
    // overwritten or released.
    s.Format("%s%s", static_cast<const char*>(s), static_cast<const char*>(s));
    EXPECT_EQ(s, "abcabc");
}

TEST(CStringTest, BufferAccess) {
    CString s("abc");
    char* p = s.GetBuffer(10);
    EXPECT_STREQ(p, "abc");
    // GetBuffer(10) gives room for ten characters and the terminator, hence the size 11 for ten
    // digits.
    std::snprintf(p, 11, "%s", "0123456789");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "0123456789");

    // Asking for 0 still exposes the existing ten characters, so index 3 can be written; the NUL
    // there leaves "012".
    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer();  // up to the first NUL
    EXPECT_EQ(s, "012");

    p = s.GetBufferSetLength(5);
    // Copies five characters without a terminator, so the length has to come from ReleaseBuffer,
    // which here cuts to 4.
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
    // Works on a temporary copy, so s keeps its mixed case for the next check.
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
    // Trims the right end alone: both trailing x go and the two leading ones stay.
    x.TrimRight("x");
    EXPECT_EQ(x, "xxa");
}

TEST(CStringTest, Replace) {
    CString s("a\\b\\c");
    EXPECT_EQ(s.Replace('\\', '/'), 2);
    EXPECT_EQ(s, "a/b/c");
    // The return value counts replacements, not characters; each one-character match grows to two,
    // so the text goes from 5 to 7 characters.
    EXPECT_EQ(s.Replace("/", "::"), 2);
    EXPECT_EQ(s, "a::b::c");
    EXPECT_EQ(s.Replace("zz", "y"), 0);
    EXPECT_EQ(s, "a::b::c");
}

}  // namespace

namespace {

// Texts are held inside the CString up to 47 characters and in a block of their own
// beyond; every operation must read the same on both sides of that line and across it.
TEST(CStringTest, TextsOnBothSidesOfTheInlineLimitBehaveAlike) {
    // 47 is the last length held inside the object and 48 the first in a block; doubling 46 or 47
    // below crosses that line, and 0 covers the empty text.
    for (const int length : {0, 1, 46, 47, 48, 94, 95, 200}) {
        SCOPED_TRACE(length);
        const std::string want(static_cast<std::size_t>(length), 'k');
        CString s(want.c_str());
        EXPECT_EQ(s.GetLength(), length);
        EXPECT_EQ(s.str(), want);

        CString copy(s);
        CString moved(std::move(copy));
        EXPECT_EQ(moved, s);
        EXPECT_TRUE(copy.IsEmpty());  // NOLINT: a moved-from text reads as empty
        // Starts out in a block, so for the lengths up to 47 a short text replaces a long one.
        CString assigned("something else entirely, and longer than forty-seven characters");
        assigned = moved;
        EXPECT_EQ(assigned, s);
        assigned = std::move(moved);
        EXPECT_EQ(assigned, s);

        // Growing across the limit by one character at a time keeps every character.
        CString grown;
        for (int i = 0; i < length; ++i) {
            // The cycling letters make neighbours differ, so a lost or shifted character shows,
            // which a run of 'k' would hide.
            grown += static_cast<char>('a' + i % 26);
            ASSERT_EQ(grown.GetLength(), i + 1);
        }
        for (int i = 0; i < length; ++i) {
            ASSERT_EQ(grown[i], static_cast<char>('a' + i % 26));
        }

        // A text appended to itself, and a text given its own tail.
        CString twice(s);
        // The source is the storage being grown. At length 47 the result has 94 characters and
        // moves to a block, so the old characters must still be readable during the move.
        twice += twice;
        EXPECT_EQ(twice.str(), want + want);
        CString tail(twice);
        // The source pointer lies one character into the target's own text, so source and target
        // overlap: 94 characters become 93. An empty text uses offset 0 to stay within its buffer.
        tail = static_cast<const char*>(tail) + (length > 0 ? 1 : 0);
        EXPECT_EQ(tail.GetLength(), length > 0 ? 2 * length - 1 : 0);
        // The same through AssignText, and a text with a NUL, which ends it there.
        CString viewed(twice);
        viewed.AssignText(viewed.view().substr(length > 0 ? 1 : 0));
        EXPECT_EQ(viewed.GetLength(), length > 0 ? 2 * length - 1 : 0);
        viewed.AssignText(std::string_view(want + std::string(1, '\0') + "after"));
        EXPECT_EQ(viewed.str(), want);

        // A buffer asked for beyond the text, then cut back.
        char* p = s.GetBuffer(length + 60);
        // Fills exactly the 60 extra characters and writes no terminator, so the explicit length
        // given to ReleaseBuffer sets the end.
        std::memset(p + length, 'z', 60);
        s.ReleaseBuffer(length + 60);
        EXPECT_EQ(s.str(), want + std::string(60, 'z'));
        s.ReleaseBuffer(length);
        EXPECT_EQ(s.str(), want);
        s.TrimLeft('k');
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(CStringTest, SwappedAndCutTextsKeepTheirOwnCharacters) {
    CString shortText("short");
    CString longText(std::string(120, 'L').c_str());
    // Five characters fit inside the object and 120 need a block, so the exchange mixes both kinds
    // of storage; the second swap checks the way back.
    std::swap(shortText, longText);
    EXPECT_EQ(shortText.GetLength(), 120);
    EXPECT_EQ(longText, "short");
    std::swap(shortText, longText);
    EXPECT_EQ(shortText, "short");
    EXPECT_EQ(longText.Left(3), "LLL");
    EXPECT_EQ(longText.Mid(100).GetLength(), 20);
    EXPECT_EQ(longText.Right(200).GetLength(), 120);
    // Matches do not overlap: 120 L make 60 pairs, so 60 x remain.
    longText.Replace("LL", "x");
    EXPECT_EQ(longText, CString('x', 60));
}

}  // namespace
