/*
 * Checks storing text in fixed-width char arrays and reading it back. PutFixed gives up the last
 * byte to a NUL, while GetFixed also accepts a field filled to its end.
 */
#include "platform/win32/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FixedTextTest, PutCutsToTheWidthLessOneAndFillsTheRestWithNul) {
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"shorter", "ab", "ab"},
        {"width less one", "abcde", "abcde"},
        {"exactly the width", "abcdef", "abcde"},
        {"longer", "abcdefghij", "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char field[6];
        // Junk goes in first, so the NULs found below must have been written by PutFixed.
        std::memset(field, 'x', sizeof field);
        zent_text::PutFixed(field, c.text);
        EXPECT_EQ(std::string(field), c.stored);
        for (std::size_t i = c.stored.size(); i < sizeof field; ++i) {
            EXPECT_EQ(field[i], '\0') << "byte " << i;
        }
    }
}

TEST(FixedTextTest, PutTakesNoMoreThanTheViewEvenWithoutATerminator) {
    const char source[] = {'a', 'b', 'c', 'd'};
    char field[8];
    // No NUL follows these two bytes, so reading past the view would bring in "cd".
    zent_text::PutFixed(field, std::string_view(source, 2));
    EXPECT_EQ(std::string(field), "ab");
}

TEST(FixedTextTest, GetStopsAtTheFirstNulOrAtTheWidth) {
    char terminated[6] = {'a', 'b', '\0', 'z', 'z', 'z'};
    EXPECT_EQ(zent_text::GetFixed(terminated), "ab");

    // With no NUL in the array, only its width can end the read.
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(zent_text::GetFixed(full), "wxyz");

    char empty[3] = {};
    EXPECT_EQ(zent_text::GetFixed(empty), "");
}

}  // namespace
