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

}  // namespace
