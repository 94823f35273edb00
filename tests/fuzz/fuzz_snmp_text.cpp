// Fuzzes the OID and value text parsers and the display of what they build.
//
// Input: the first byte chooses the value kind (taken modulo 13, so the refused kind 12 is
// reached too), the rest is the text. Every text that converts must display again without
// fault, and an OID text that checks must parse into at most dots + 1 components and print
// back to a text that checks and parses to the same components.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "snmplib/coder/snmp_coder.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/value_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The display of unprintable octets reads the console INI file: give it an empty,
    // private Windows prefix instead of the user's.
    static char prefix[] = "/tmp/zent-fuzz-text-XXXXXX";
    if (mkdtemp(prefix) != nullptr)
        setenv("ZENT_PREFIX", prefix, 1);
    return 0;
}

namespace {

void CheckOid(const std::string& text) {
    LONG dots = 0;
    if (nms_snmp_oid_check(text.c_str(), &dots) != NMS_SNMP_OK) {
        WORD count = 7;
        DWORD none[1];
        if (nms_snmp_oid_parse(none, &count, text.c_str()) == NMS_SNMP_OK || count != 0)
            std::abort();
        count = 7;
        if (nms_snmp_oid_parse_within(none, 1, &count, text.c_str()) == NMS_SNMP_OK || count != 0)
            std::abort();
        return;
    }
    std::vector<DWORD> components(static_cast<size_t>(dots) + 1);
    WORD count = 0;
    if (nms_snmp_oid_parse(components.data(), &count, text.c_str()) != NMS_SNMP_OK)
        std::abort();
    if (count != components.size())
        std::abort();
    // The one-pass form agrees, and refuses text beyond its room.
    DWORD within[8];
    WORD withinCount = 0;
    const LONG withinStatus = nms_snmp_oid_parse_within(within, 8, &withinCount, text.c_str());
    if (count <= 8 ? withinStatus != NMS_SNMP_OK || withinCount != count ||
                         !std::equal(within, within + count, components.begin())
                   : withinStatus == NMS_SNMP_OK || withinCount != 0)
        std::abort();
    std::vector<char> printed(static_cast<size_t>(count) * 11 + 1);
    if (nms_snmp_oid_to_text(components.data(), count, printed.data(),
                             static_cast<DWORD>(printed.size())) != NMS_SNMP_OK)
        std::abort();
    LONG dotsAgain = 0;
    if (nms_snmp_oid_check(printed.data(), &dotsAgain) != NMS_SNMP_OK || dotsAgain != dots)
        std::abort();
    std::vector<DWORD> again(components.size());
    WORD countAgain = 0;
    nms_snmp_oid_parse(again.data(), &countAgain, printed.data());
    if (again != components)
        std::abort();
}

void Show(const SnmpValue* value, const LONG* kind) {
    char* text = nullptr;
    LONG status = nms_snmp_value_to_text(value, kind, &text);
    if ((status == NMS_SNMP_OK) != (text != nullptr))
        std::abort();
    std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    LONG kind = data[0] % 13;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str();  // the parsers read NUL-terminated text
    CheckOid(text);

    SnmpValue value{};
    if (nms_snmp_value_from_text(text.c_str(), &kind, &value) == NMS_SNMP_OK) {
        Show(&value, &kind);
        Show(&value, nullptr);
        for (LONG other = 0; other <= 12; ++other)
            Show(&value, &other);
        snmp_value_clear(&value);
    } else if (value.octets != nullptr || value.oid != nullptr) {
        std::abort();  // a refused text leaves nothing allocated behind
    }
    return 0;
}
