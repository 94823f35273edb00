// The raw-mode setting is looked up on every conversion of an unprintable octet string,
// and a change to either profile file takes effect on the next one; a walk's reading keeps
// what it read first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/profile.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/text/snmp_text_settings.h"
#include "snmplib/text/value_text.h"
#include "tests/support/temp_prefix.h"

namespace {

// The display text of the octets 41 01 42 by the value's own type.
std::string Shown(SnmpRawModeReading* reading = nullptr) {
    BYTE bytes[] = {0x41, 0x01, 0x42};
    SnmpOctets octets{bytes, sizeof bytes};
    SnmpValue value{};
    value.type = SNMP_TYPE_OCTET_STRING;
    value.octets = &octets;
    if (reading != nullptr) {
        std::string shown;
        EXPECT_EQ(nms_snmp_value_text(&value, nullptr, reading, &shown), 0);
        return shown;
    }
    char* text = nullptr;
    EXPECT_EQ(nms_snmp_value_to_text(&value, nullptr, &text), 0);
    std::string shown = text ? std::string(text) : "<none>";
    std::free(text);
    return shown;
}

TEST(RawModeTest, AChangedSettingTakesEffectOnTheNextConversion) {
    zent_test::TempPrefix prefix;
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=0\n");
    EXPECT_FALSE(nms_snmp_text_raw_mode());
    EXPECT_EQ(Shown(), "41:01:42");

    // Written through the profile functions, at once, and by hand with the same length.
    ASSERT_TRUE(
        WritePrivateProfileStringA("SNMP Setup", "SNMP RAW_MODE", "1", "C:\\ZENT\\ZENTGR.INI"));
    EXPECT_TRUE(nms_snmp_text_raw_mode());
    EXPECT_EQ(Shown(),
              "A\x01"
              "B");
    prefix.WriteFile("drive_c/ZENT/ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=0\n");
    EXPECT_FALSE(nms_snmp_text_raw_mode());

    // WIN.INI names another console INI file.
    prefix.SetConsoleIni("C:\\OTHER\\CONSOLE.INI", "[SNMP Setup]\nSNMP RAW_MODE=7\n");
    EXPECT_TRUE(nms_snmp_text_raw_mode());
    // The named file goes away.
    std::remove(prefix.Path("drive_c/OTHER/CONSOLE.INI").c_str());
    EXPECT_FALSE(nms_snmp_text_raw_mode());
}

// A walk keeps one reading: the setting as it was at the walk's first binary value.
TEST(RawModeTest, OneReadingKeepsTheSettingItReadFirst) {
    zent_test::TempPrefix prefix;
    prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=1\n");
    SnmpRawModeReading walk;
    EXPECT_EQ(Shown(&walk), std::string("A\x01"
                                        "B"));
    prefix.WriteFile("drive_c/ZENT/ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=0\n");
    EXPECT_EQ(Shown(&walk), std::string("A\x01"
                                        "B"));
    EXPECT_TRUE(walk.Get());

    // A new walk, and a conversion without a reading, see the change.
    SnmpRawModeReading next;
    EXPECT_EQ(Shown(&next), "41:01:42");
    EXPECT_EQ(Shown(), "41:01:42");
}

TEST(RawModeTest, AnotherPrefixIsAnotherMachine) {
    bool first;
    {
        zent_test::TempPrefix prefix;
        prefix.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=1\n");
        first = nms_snmp_text_raw_mode();
    }
    zent_test::TempPrefix other;
    other.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nSNMP RAW_MODE=0\n");
    EXPECT_TRUE(first);
    EXPECT_FALSE(nms_snmp_text_raw_mode());
}

}  // namespace
