#include "snmplib/text/decimal_text.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Signed(long long value) {
    char text[snmptext::kDecimalMax];
    return std::string(text, snmptext::WriteDecimal(text, value));
}

std::string Unsigned(unsigned long long value) {
    char text[snmptext::kDecimalMax];
    return std::string(text, snmptext::WriteDecimal(text, value));
}

TEST(DecimalTextTest, WritesEveryMagnitudeAndSign) {
    EXPECT_EQ(Signed(0), "0");
    EXPECT_EQ(Signed(7), "7");
    EXPECT_EQ(Signed(-7), "-7");
    EXPECT_EQ(Signed(1000000), "1000000");
    EXPECT_EQ(Signed(LLONG_MAX), "9223372036854775807");
    EXPECT_EQ(Signed(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Unsigned(0), "0");
    EXPECT_EQ(Unsigned(4294967295ull), "4294967295");
    EXPECT_EQ(Unsigned(ULLONG_MAX), "18446744073709551615");
}

// Every value up to a hundred thousand, and both sides of every power of ten: the short
// forms written inline and the long one agree with the standard library.
TEST(DecimalTextTest, AgreesWithTheStandardLibraryAcrossEveryLength) {
    for (unsigned long long value = 0; value <= 100000; ++value) {
        ASSERT_EQ(Unsigned(value), std::to_string(value));
        ASSERT_EQ(Signed(-static_cast<long long>(value)),
                  std::to_string(-static_cast<long long>(value)));
    }
    for (unsigned long long power = 10; power <= 1000000000000000000ull; power *= 10) {
        for (unsigned long long value : {power - 1, power, power + 1}) {
            EXPECT_EQ(Unsigned(value), std::to_string(value));
        }
    }
}

}  // namespace
