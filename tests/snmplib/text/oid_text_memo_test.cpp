#include "snmplib/text/oid_text_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

std::string PlainText(std::vector<DWORD> components) {
    char text[NMS_OID_TEXT_MAX];
    const SnmpOid oid{components.data(), static_cast<WORD>(components.size())};
    EXPECT_EQ(nms_snmp_oid_to_text(oid.components, oid.count, text, sizeof text), NMS_SNMP_OK);
    return text;
}

// One memo writes a run of names in turn; each must read as if written on its own,
// whatever it shares with the name before.
TEST(OidTextMemo, EveryNameOfARunReadsAsWrittenAlone) {
    const std::vector<std::vector<DWORD>> run = {
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 1},
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 2},        // the last component moves on
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 2},        // the same name again
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 2, 7, 9},  // longer
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 2},           // shorter, differing at its end
        {1, 3, 6, 1, 4, 1, 59081},                    // a prefix of the one before
        {1, 3, 6, 1, 4, 1, 59081, 4294967295u, 0},    // the widest component
        {2, 3, 6},                                    // nothing shared
        {0},
        {0, 0, 10, 100},
        {0, 0, 1, 100},  // differs in the middle: no digits of "10" may stay
    };
    OidTextMemo memo;
    for (const auto& components : run) {
        const std::string want = PlainText(components);
        SCOPED_TRACE(want);
        const SnmpOid oid{const_cast<DWORD*>(components.data()),
                          static_cast<WORD>(components.size())};
        std::string_view text = "left over";
        ASSERT_EQ(memo.Write(&oid, &text), NMS_SNMP_OK);
        EXPECT_EQ(text, want);
        const SnmpOid last = memo.LastWritten();
        EXPECT_EQ(std::vector<DWORD>(last.components, last.components + last.count), components);
    }
}

// Each name of a run is ordered against the one written before it as the OID comparison
// orders them; the first, and the first after an empty name, comes after nothing.
TEST(OidTextMemo, TheLastOrderComparesEachNameWithTheOneBefore) {
    const std::vector<std::vector<DWORD>> run = {
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 1},
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 2},      // moves on at the end
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 2},      // the same name
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 1},      // back at the end
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1, 1, 0},   // longer: after its prefix
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 1},         // its prefix: before it
        {1, 3, 6, 1, 4, 1, 59081, 2, 1, 2},         // on in the middle
        {1, 3, 6, 1, 4, 1, 59080, 4294967295u, 9},  // back in the middle
        {},                                         // empty: before any name
        {},                                         // empty again: after nothing
        {0},
    };
    OidTextMemo memo;
    const std::vector<DWORD>* before = nullptr;
    for (const auto& components : run) {
        const SnmpOid oid{const_cast<DWORD*>(components.data()),
                          static_cast<WORD>(components.size())};
        SCOPED_TRACE(PlainText(components));
        std::string_view text;
        ASSERT_EQ(memo.Write(&oid, &text), NMS_SNMP_OK);
        int want = 1;
        if (before != nullptr && !before->empty()) {
            const SnmpOid previous{const_cast<DWORD*>(before->data()),
                                   static_cast<WORD>(before->size())};
            want = snmp_oid_compare(&oid, &previous);
        }
        EXPECT_EQ(memo.LastOrder(), want);
        before = &components;
    }
}

TEST(OidTextMemo, EmptyAndBrokenNamesAnswerAsThePlainText) {
    OidTextMemo memo;
    DWORD some[] = {1, 3, 6};
    const SnmpOid first{some, 3};
    std::string_view text;
    ASSERT_EQ(memo.Write(&first, &text), NMS_SNMP_OK);

    text = "left over";
    EXPECT_EQ(memo.Write(nullptr, &text), NMS_SNMP_OK);
    EXPECT_EQ(text, "");
    const SnmpOid none{nullptr, 0};
    text = "left over";
    EXPECT_EQ(memo.Write(&none, &text), NMS_SNMP_OK);
    EXPECT_EQ(text, "");
    const SnmpOid broken{nullptr, 4};
    text = "left over";
    EXPECT_EQ(memo.Write(&broken, &text), NMS_SNMP_ERR_BAD_TEXT);
    EXPECT_EQ(text, "");

    // What came between does not spoil the next text, and an empty name leaves nothing
    // behind as the last one written.
    EXPECT_EQ(memo.LastWritten().count, 0);
    DWORD next[] = {1, 3, 7};
    const SnmpOid after{next, 3};
    ASSERT_EQ(memo.Write(&after, &text), NMS_SNMP_OK);
    EXPECT_EQ(text, "1.3.7");
}

}  // namespace
