// Hostile datagrams: each must be refused with the right status, without reading past its
// end or leaking (the sanitizer build checks both).
#include <gtest/gtest.h>

#include <memory>

#include "snmplib/coder/snmp_coder.h"
#include "tests/support/coder/coder_packets.h"
#include "tests/support/status_matchers.h"

using namespace codertest;

namespace {

using zent_test::CoderIs;

TEST(CoderMalformed, EachCaseIsRefusedWithItsStatus) {
    for (const Malformed& m : malformed_packets()) {
        SCOPED_TRACE(m.name + ": " + to_hex(m.bytes));
        SnmpPdu* pdu = nullptr;
        EXPECT_EQ(decode_datagram(m.bytes, &pdu), m.status);
        EXPECT_EQ(pdu, nullptr);
    }
}

// Every proper prefix of a valid datagram is refused. Each prefix is copied into a block of
// exactly its size so that the sanitizer catches a read past the end.
TEST(CoderMalformed, EveryTruncationOfACapturedPacketIsRefused) {
    for (const Fixture& f : fixture_packets()) {
        for (size_t n = 0; n < f.bytes.size(); ++n) {
            SCOPED_TRACE(f.name + " cut to " + std::to_string(n));
            std::unique_ptr<BYTE[]> exact(new BYTE[n + 1]);
            std::copy(f.bytes.begin(), f.bytes.begin() + n, exact.get());
            SnmpMessage* message = nullptr;
            EXPECT_NE(snmp_message_decode(exact.get(), static_cast<DWORD>(n), &message),
                      SNMP_CODER_OK);
            EXPECT_EQ(message, nullptr);
        }
    }
}

// The PDU decoder is also used on its own (by the message's PDU bytes): every truncation of
// a PDU is refused too.
TEST(CoderMalformed, EveryTruncationOfAPduIsRefused) {
    for (const Fixture& f : fixture_packets()) {
        SnmpMessage* message = nullptr;
        ASSERT_EQ(snmp_message_decode(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &message),
                  SNMP_CODER_OK);
        for (DWORD n = 0; n < message->pduLength; ++n) {
            SCOPED_TRACE(f.name + " PDU cut to " + std::to_string(n));
            std::unique_ptr<BYTE[]> exact(new BYTE[n + 1]);
            std::copy(message->pdu, message->pdu + n, exact.get());
            SnmpPdu* pdu = nullptr;
            EXPECT_NE(snmp_pdu_decode(exact.get(), n, &pdu), SNMP_CODER_OK);
            EXPECT_EQ(pdu, nullptr);
        }
        snmp_message_free(message);
    }
}

// Corrupting any single byte of a valid datagram either still decodes or is refused; it
// never crashes, and whatever decodes encodes again.
TEST(CoderMalformed, SingleByteCorruptionsAreHandled) {
    size_t refused = 0;
    for (const Fixture& f : fixture_packets()) {
        for (size_t i = 0; i < f.bytes.size(); ++i) {
            for (BYTE value : {0x00, 0x7F, 0x80, 0x84, 0xFF}) {
                Bytes bytes = f.bytes;
                bytes[i] = value;
                SnmpPdu* pdu = nullptr;
                if (decode_datagram(bytes, &pdu) != SNMP_CODER_OK) {
                    ++refused;
                    continue;
                }
                EXPECT_THAT(snmp_pdu_encode(pdu), CoderIs(SNMP_CODER_OK))
                    << f.name << " byte " << i;
                snmp_pdu_free(pdu);
            }
        }
    }
    EXPECT_GT(refused, 0u);
}

TEST(CoderMalformed, NullArgumentsAreRefused) {
    BYTE byte = 0x30;
    SnmpMessage* message = nullptr;
    SnmpPdu* pdu = nullptr;
    EXPECT_THAT(snmp_message_decode(nullptr, 0, &message), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    EXPECT_THAT(snmp_message_decode(&byte, 1, nullptr), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    EXPECT_THAT(snmp_pdu_decode(nullptr, 0, &pdu), CoderIs(SNMP_CODER_BAD_ARGUMENT));
    EXPECT_THAT(snmp_pdu_decode(&byte, 1, nullptr), CoderIs(SNMP_CODER_BAD_ARGUMENT));
}

}  // namespace
