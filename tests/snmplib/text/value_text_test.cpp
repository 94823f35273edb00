/*
 * Checks the conversion of text into typed SNMP value records and back. Going in, a kind number
 * picks how the text is read and which type of value it builds; going out, a kind picks the
 * display and is held against the value, while a null kind leaves the choice to the value's own
 * type. Octets and OIDs hang from the record by pointer, so converted values are released with
 * snmp_value_clear and display texts with free. The tests of display by type run over a console
 * INI file in a private prefix, because a setting there changes how unprintable octets appear.
 */
#include "snmplib/text/value_text.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "snmplib/text/snmp_engine_status.h"
#include "tests/support/temp_prefix.h"

namespace {

using Bytes = std::vector<BYTE>;

// A null pointer and a zero length both come back as an empty vector, so a row expecting no octets
// accepts either form.
Bytes OctetsOf(const SnmpValue& v) {
    if (v.octets == nullptr)
        return {};
    return Bytes(v.octets->bytes, v.octets->bytes + v.octets->length);
}

// As with the octets, a missing OID compares equal to an empty component list.
std::vector<DWORD> OidOf(const SnmpValue& v) {
    if (v.oid == nullptr)
        return {};
    return std::vector<DWORD>(v.oid->components, v.oid->components + v.oid->count);
}

TEST(ValueFromText, EveryKindBuildsItsValue) {
    struct Case {
        const char* text;
        LONG kind;
        SHORT type;
        LONG signedValue;
        DWORD unsignedValue;
        Bytes octets;
        std::vector<DWORD> oid;
    };
    // Every row also states the fields its kind leaves alone, which must be zero or empty. Time
    // ticks land in signedValue, while Counter and Gauge use unsignedValue. Hex text may mix its
    // separators: "0a:FF-00" gives three bytes. The lowest INTEGER is spelled -2147483647 - 1
    // because 2147483648 by itself does not fit a 32-bit signed literal.
    const Case cases[] = {
        {"-5", 0, SNMP_TYPE_INTEGER, -5, 0, {}, {}},
        {"+17", 0, SNMP_TYPE_INTEGER, 17, 0, {}, {}},
        {"010", 0, SNMP_TYPE_INTEGER, 10, 0, {}, {}},  // decimal for INTEGER
        {"2147483647", 0, SNMP_TYPE_INTEGER, 2147483647, 0, {}, {}},
        {"-2147483648", 0, SNMP_TYPE_INTEGER, -2147483647 - 1, 0, {}, {}},
        {"0a:FF-00", 1, SNMP_TYPE_OCTET_STRING, 0, 0, {0x0A, 0xFF, 0x00}, {}},
        {"", 1, SNMP_TYPE_OCTET_STRING, 0, 0, {}, {}},
        {"1.3.6.1.2.1.1.1.0", 2, SNMP_TYPE_OBJECT_ID, 0, 0, {}, {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {"whatever", 3, SNMP_TYPE_NULL, 0, 0, {}, {}},
        {"10.1.2.30", 4, SNMP_TYPE_IPADDRESS, 0, 0, {10, 1, 2, 30}, {}},
        {"010", 5, SNMP_TYPE_COUNTER, 0, 8, {}, {}},  // octal for Counter
        {"4294967295", 5, SNMP_TYPE_COUNTER, 0, 4294967295u, {}, {}},
        {"123456", 6, SNMP_TYPE_GAUGE, 0, 123456, {}, {}},
        {"8640000", 7, SNMP_TYPE_TIMETICKS, 8640000, 0, {}, {}},
        {"DEADbeef", 8, SNMP_TYPE_OCTET_STRING, 0, 0, {0xDE, 0xAD, 0xBE, 0xEF}, {}},
        {"192.0.2.1", 9, SNMP_TYPE_IPADDRESS, 0, 0, {192, 0, 2, 1}, {}},
        {"rack 7\tleft",
         10,
         SNMP_TYPE_OCTET_STRING,
         0,
         0,
         Bytes{'r', 'a', 'c', 'k', ' ', '7', '\t', 'l', 'e', 'f', 't'},
         {}},
        {"01-02", 11, SNMP_TYPE_OCTET_STRING, 0, 0, {0x01, 0x02}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as kind " + std::to_string(c.kind));
        SnmpValue v;
        std::memset(&v, 0x5A, sizeof v);  // the record is cleared, whatever it held
        // Fatal on failure, since the reads below could otherwise follow the 0x5A filling as if it
        // were pointers.
        ASSERT_EQ(nms_snmp_value_from_text(c.text, &c.kind, &v), NMS_SNMP_OK);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.signedValue, c.signedValue);
        EXPECT_EQ(v.unsignedValue, c.unsignedValue);
        EXPECT_EQ(OctetsOf(v), c.octets);
        EXPECT_EQ(OidOf(v), c.oid);
        // Comes after the comparisons, which read the octets and components through the record's
        // pointers.
        snmp_value_clear(&v);
    }
}

TEST(ValueFromText, RefusesTextThatDoesNotConvert) {
    struct Case {
        std::string text;
        LONG kind;
        LONG status;
    };
    const Case cases[] = {
        {"-5", 7, NMS_SNMP_ERR_BAD_TEXT},  // time ticks take no sign
        {"-5", 5, NMS_SNMP_ERR_BAD_TEXT},
        {"12a", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"-", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"2147483648", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"-2147483649", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"99999999999999999999", 0, NMS_SNMP_ERR_BAD_TEXT},
        {"2147483648", 7, NMS_SNMP_ERR_BAD_TEXT},
        {"4294967296", 6, NMS_SNMP_ERR_BAD_TEXT},
        {"0x10", 5, NMS_SNMP_ERR_BAD_TEXT},
        {"0a:f", 1, NMS_SNMP_ERR_BAD_TEXT},
        {"0g", 11, NMS_SNMP_ERR_BAD_TEXT},
        {"0a 0b", 8, NMS_SNMP_ERR_BAD_TEXT},
        {std::string(970, 'a'), 1, NMS_SNMP_ERR_BAD_TEXT},  // 485 bytes: over the coder's limit
        {"1..3", 2, NMS_SNMP_ERR_BAD_TEXT},
        {"1.3.", 2, NMS_SNMP_ERR_BAD_TEXT},
        {"255.255.255.255", 4, NMS_SNMP_ERR_BAD_TEXT},
        {"10.1.2.300", 9, NMS_SNMP_ERR_BAD_TEXT},
        {"host.example", 4, NMS_SNMP_ERR_BAD_TEXT},
        {std::string(485, 'x'), 10, NMS_SNMP_ERR_BAD_TEXT},
        {"1", 12, NMS_SNMP_ERR_BAD_KIND},
        {"1", -1, NMS_SNMP_ERR_BAD_KIND},
        {std::string(1025, '1'), 0, NMS_SNMP_ERR_TEXT_INVALID},
        {"bell\a", 10, NMS_SNMP_ERR_TEXT_INVALID},
        {"caf\xC3\xA9", 10, NMS_SNMP_ERR_TEXT_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " as kind " + std::to_string(c.kind));
        // Zeroed first, so null pointers after the call show that a refused text left nothing
        // attached that would need releasing.
        SnmpValue v{};
        EXPECT_EQ(nms_snmp_value_from_text(c.text.c_str(), &c.kind, &v), c.status);
        EXPECT_EQ(v.octets, nullptr);
        EXPECT_EQ(v.oid, nullptr);
    }
    // The longest accepted texts still convert.
    SnmpValue v{};
    LONG display = SNMP_KIND_DISPLAY;
    // 484 characters is the last length accepted; the table above has 485 refused.
    EXPECT_EQ(nms_snmp_value_from_text(std::string(484, 'x').c_str(), &display, &v), NMS_SNMP_OK);
    snmp_value_clear(&v);
    LONG integer = SNMP_KIND_INTEGER;
    // The text is exactly 1024 characters, so it passes the length limit that stops 1025 and fails
    // later, on its trailing spaces. The different status proves which step refused it.
    EXPECT_EQ(nms_snmp_value_from_text(("1" + std::string(1023, ' ')).c_str(), &integer, &v),
              NMS_SNMP_ERR_BAD_TEXT);
    // Missing arguments.
    EXPECT_EQ(nms_snmp_value_from_text("1", nullptr, &v), NMS_SNMP_ERR_VALUE_TYPE);
    // Each missing argument has a status of its own: no kind, no text and no record can be told
    // apart by the caller.
    EXPECT_EQ(nms_snmp_value_from_text(nullptr, &integer, &v), NMS_SNMP_ERR_TEXT_INVALID);
    EXPECT_EQ(nms_snmp_value_from_text("1", &integer, nullptr), NMS_SNMP_ERR_NO_VALUE);
}

// A value record of a given type, built by hand as the coder would hand it over.
struct Value {
    SnmpValue v{};
    // Empty octets or components leave the pointer null instead of creating an empty object, so
    // the rows with an empty string also cover a value without any octets attached.
    Value(SHORT type, LONG s, DWORD u, Bytes octets = {}, std::vector<DWORD> oid = {}) {
        v.type = type;
        v.signedValue = s;
        v.unsignedValue = u;
        if (!octets.empty())
            v.octets = snmp_octets_create(octets.data(), static_cast<DWORD>(octets.size()));
        if (!oid.empty())
            v.oid = snmp_oid_create(oid.data(), static_cast<DWORD>(oid.size()));
    }
    // Releases the octets and OID made in the constructor, including when a test leaves early on a
    // fatal assertion.
    ~Value() { snmp_value_clear(&v); }
};

std::string Show(const SnmpValue& v, const LONG* kind, LONG* status) {
    char* text = nullptr;
    *status = nms_snmp_value_to_text(&v, kind, &text);
    if (*status != NMS_SNMP_OK) {
        // The caller has nothing to free after a failure, so the pointer must still be null.
        EXPECT_EQ(text, nullptr);
        return "<none>";
    }
    // Copies up to the first NUL, so this helper suits displays without embedded NUL bytes. The
    // buffer belongs to the caller and is freed once copied.
    std::string out = text;
    std::free(text);
    return out;
}

TEST(ValueToText, ByKind) {
    struct Case {
        SHORT type;
        LONG s;
        DWORD u;
        Bytes octets;
        std::vector<DWORD> oid;
        LONG kind;
        LONG status;
        std::string text;
    };
    // Kind 3 shows empty text whatever the value holds. Kind 8 builds values from text but has no
    // display, so it gets the same VALUE_TYPE status as the unknown kind 12. A value that does not
    // suit the kind is BAD_TEXT, such as an INTEGER shown as octets or three octets shown as an
    // address. Kind 10 refuses an unprintable byte outright, whereas the display by type falls
    // back to hex.
    const Case cases[] = {
        {SNMP_TYPE_INTEGER, -5, 0, {}, {}, 0, NMS_SNMP_OK, "-5"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {0x0A, 0xFF, 0x00}, {}, 1, NMS_SNMP_OK, "0a:ff:00"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {}, {}, 11, NMS_SNMP_OK, ""},
        {SNMP_TYPE_OBJECT_ID, 0, 0, {}, {1, 3, 6, 1}, 2, NMS_SNMP_OK, "1.3.6.1"},
        {SNMP_TYPE_INTEGER, 3, 0, {}, {}, 3, NMS_SNMP_OK, ""},
        {SNMP_TYPE_IPADDRESS, 0, 0, {10, 1, 2, 30}, {}, 4, NMS_SNMP_OK, "10.1.2.30"},
        {SNMP_TYPE_COUNTER, 0, 4294967295u, {}, {}, 5, NMS_SNMP_OK, "4294967295"},
        {SNMP_TYPE_GAUGE, 0, 7, {}, {}, 6, NMS_SNMP_OK, "7"},
        {SNMP_TYPE_TIMETICKS, 8640000, 0, {}, {}, 7, NMS_SNMP_OK, "1days:0hours:0mins:0secs"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {1}, {}, 8, NMS_SNMP_ERR_VALUE_TYPE, "<none>"},
        {SNMP_TYPE_IPADDRESS, 0, 0, {192, 0, 2, 1}, {}, 9, NMS_SNMP_OK, "192.0.2.1"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {'o', 'k', '\r', '\n'}, {}, 10, NMS_SNMP_OK, "ok\r\n"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {'n', 0x01}, {}, 10, NMS_SNMP_ERR_BAD_TEXT, "<none>"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {1}, {}, 12, NMS_SNMP_ERR_VALUE_TYPE, "<none>"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {1, 2, 3}, {}, 4, NMS_SNMP_ERR_BAD_TEXT, "<none>"},
        {SNMP_TYPE_INTEGER, 5, 0, {}, {}, 1, NMS_SNMP_ERR_BAD_TEXT, "<none>"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {'a'}, {}, 2, NMS_SNMP_ERR_BAD_TEXT, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " as kind " + std::to_string(c.kind));
        Value v(c.type, c.s, c.u, c.octets, c.oid);
        LONG status = 0;
        EXPECT_EQ(Show(v.v, &c.kind, &status), c.text);
        EXPECT_EQ(status, c.status);
    }
}

TEST(ValueToText, TimeTicksSplitIntoDaysHoursMinutesSeconds) {
    struct Case {
        DWORD ticks;
        const char* text;
    };
    // Ticks are hundredths of a second, so a day is 8640000 and an hour 360000. The fourth row is
    // 366199 ticks: one hour, one minute, one second and 99 hundredths that are dropped. For
    // 4294967295, 497 days leave 887295 ticks, 2 hours leave 167295, 27 minutes leave 5295, and
    // that is 52 seconds.
    const Case cases[] = {
        {0, "0days:0hours:0mins:0secs"},
        {99, "0days:0hours:0mins:0secs"},  // hundredths are dropped
        {8640000, "1days:0hours:0mins:0secs"},
        {360000 + 6000 + 100 + 99, "0days:1hours:1mins:1secs"},
        {8640000 * 3 + 360000 * 23 + 6000 * 59 + 5999, "3days:23hours:59mins:59secs"},
        // Past 248 days the count no longer fits a signed 32-bit number; it stays positive.
        {4294967295u, "497days:2hours:27mins:52secs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // The cast stores 4294967295 as -1 in the signed field, so the display has to take the
        // field as unsigned again before dividing.
        Value v(SNMP_TYPE_TIMETICKS, static_cast<LONG>(c.ticks), 0);
        LONG status = 0;
        EXPECT_EQ(Show(v.v, nullptr, &status), c.text);
        // The same ticks are shown once by type and once by kind; both routes must give the same
        // text.
        LONG kind = SNMP_KIND_TIMETICKS;
        EXPECT_EQ(Show(v.v, &kind, &status), c.text);
    }
}

// A console INI file in a private prefix, with or without "SNMP RAW_MODE".
class ValueToTextByType : public ::testing::Test {
  protected:
    // Each test starts from a file without the setting, so what one test sets cannot reach the
    // next.
    void SetUp() override { SetRawMode(nullptr); }
    // Writes the whole file anew, so a call in the middle of a test replaces the earlier setting
    // instead of adding a second line. Null leaves the key out altogether, which is a different
    // case from "0".
    void SetRawMode(const char* value) {
        std::string ini = "[Setup]\nDatabase Path=.\\DATABASE\n[SNMP Setup]\n";
        if (value)
            ini += std::string("SNMP RAW_MODE=") + value + "\n";
        prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", ini);
    }
    // Held by the fixture so that the private prefix stays in place for every conversion of a
    // test.
    zent_test::TempPrefix prefix_;
};

TEST_F(ValueToTextByType, EveryTypeHasItsDisplay) {
    struct Case {
        SHORT type;
        LONG s;
        DWORD u;
        Bytes octets;
        std::vector<DWORD> oid;
        LONG status;
        std::string text;
    };
    // Constructed forms display like their plain ones, and a tab counts as printable. NULL
    // succeeds with empty text, while no-such-name and the unknown type 0x47 are refused, so an
    // empty display can be told from a value that has none.
    const Case cases[] = {
        {SNMP_TYPE_INTEGER, -2147483647 - 1, 0, {}, {}, NMS_SNMP_OK, "-2147483648"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {'a', '\t', 'b'}, {}, NMS_SNMP_OK, "a\tb"},
        {SNMP_TYPE_OCTET_STRING_CONSTRUCTED, 0, 0, {'x'}, {}, NMS_SNMP_OK, "x"},
        {SNMP_TYPE_OPAQUE, 0, 0, {0x0A, 0xFF, 0x00}, {}, NMS_SNMP_OK, "0a:ff:00"},
        {SNMP_TYPE_OPAQUE_CONSTRUCTED, 0, 0, {0x80}, {}, NMS_SNMP_OK, "80"},
        {SNMP_TYPE_OCTET_STRING, 0, 0, {}, {}, NMS_SNMP_OK, ""},
        {SNMP_TYPE_NULL, 0, 0, {}, {}, NMS_SNMP_OK, ""},
        {SNMP_TYPE_OBJECT_ID,
         0,
         0,
         {},
         {1, 3, 6, 1, 4, 1, 99999},
         NMS_SNMP_OK,
         "1.3.6.1.4.1.99999"},
        {SNMP_TYPE_IPADDRESS, 0, 0, {10, 1, 2, 30}, {}, NMS_SNMP_OK, "10.1.2.30"},
        {SNMP_TYPE_IPADDRESS_CONSTRUCTED, 0, 0, {127, 0, 0, 1}, {}, NMS_SNMP_OK, "127.0.0.1"},
        {SNMP_TYPE_COUNTER, 0, 4294967295u, {}, {}, NMS_SNMP_OK, "4294967295"},
        {SNMP_TYPE_GAUGE, 0, 0, {}, {}, NMS_SNMP_OK, "0"},
        {SNMP_TYPE_TIMETICKS, 360000, 0, {}, {}, NMS_SNMP_OK, "0days:1hours:0mins:0secs"},
        {SNMP_TYPE_NO_SUCH_NAME, 0, 0, {}, {}, NMS_SNMP_ERR_BAD_KIND, "<none>"},
        {0x47, 0, 0, {}, {}, NMS_SNMP_ERR_BAD_KIND, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Value v(c.type, c.s, c.u, c.octets, c.oid);
        LONG status = 0;
        EXPECT_EQ(Show(v.v, nullptr, &status), c.text);
        EXPECT_EQ(status, c.status);
    }
    char* text = nullptr;
    // A missing value has its own status, and the output pointer stays null as for the other
    // failures.
    EXPECT_EQ(nms_snmp_value_to_text(nullptr, nullptr, &text), NMS_SNMP_ERR_NO_VALUE);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ValueToTextByType, UnprintableOctetsShowAsHexUnlessRawModeIsSet) {
    Value v(SNMP_TYPE_OCTET_STRING, 0, 0, {'A', 0x01, 'B'});
    LONG status = 0;
    // With the key absent the display is hex, the same as for an explicit "0" below.
    EXPECT_EQ(Show(v.v, nullptr, &status), "41:01:42");

    SetRawMode("0");
    EXPECT_EQ(Show(v.v, nullptr, &status), "41:01:42");

    SetRawMode("1");  // read afresh on every conversion
    char* text = nullptr;
    // Calls the conversion directly because Show would stop at the first NUL, and the byte after
    // the raw octets is part of what is checked here.
    ASSERT_EQ(nms_snmp_value_to_text(&v.v, nullptr, &text), NMS_SNMP_OK);
    // Four bytes are read by count: the three octets and the terminator. The expected literal is
    // split after \x01 because a following B would be taken as another hex digit of the escape.
    EXPECT_EQ(std::string(text, 4), std::string("A\x01"
                                                "B\0",
                                                4))
        << "raw bytes, then a NUL";
    std::free(text);

    // Printable strings are never affected by the setting.
    Value plain(SNMP_TYPE_OCTET_STRING, 0, 0, {'o', 'k'});
    // Raw mode is still "1" at this point.
    EXPECT_EQ(Show(plain.v, nullptr, &status), "ok");
}

TEST(ValueText, ValuesSurviveTheRoundTripThroughText) {
    struct Case {
        const char* text;
        LONG kind;
    };
    // The texts are already in the form the writer produces, with lower-case hex, colons and no
    // leading zeros or plus sign; "0a:FF-00" would come back as "0a:ff:00" and fail. Kind 7 is
    // left out since ticks display as days and hours, and kind 8 since it has no display.
    const Case cases[] = {{"-42", 0},         {"de:ad:be:ef", 1}, {"1.3.6.1.4.1.4294967295", 2},
                          {"10.20.30.40", 4}, {"77", 5},          {"4294967295", 6},
                          {"plain", 10},      {"00:01", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SnmpValue v{};
        ASSERT_EQ(nms_snmp_value_from_text(c.text, &c.kind, &v), NMS_SNMP_OK);
        LONG status = 0;
        // The same kind serves both directions, so any difference comes from the conversions and
        // not from a change of format.
        EXPECT_EQ(Show(v, &c.kind, &status), c.text);
        snmp_value_clear(&v);
    }
}

}  // namespace
