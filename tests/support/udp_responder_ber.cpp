/*
 * Reading goes from the outside in: BerParse lays a Reader over the datagram and another over the
 * content of each nested sequence, so an inner length cannot reach past its parent. Writing goes
 * from the inside out, because a BER length stands before its content: BerEncode fills a byte
 * vector for each level and PutTlv wraps it into the next. Variable values pass both ways as raw
 * bytes under their tag, and the builders near the end make such values from C++ types.
 */
#include "tests/support/udp_responder_ber.h"

#include <cstdlib>

namespace zent_test {
namespace {

// Lengths up to 127 take one byte. Longer ones take a count byte with the top bit set, then the
// length, high byte first: 300 becomes 82 01 2C.
void PutLength(std::vector<std::uint8_t>& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::vector<std::uint8_t> bytes;
    while (length > 0) {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(length & 0xFF));
        length >>= 8;
    }
    out.push_back(static_cast<std::uint8_t>(0x80 | bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutTlv(std::vector<std::uint8_t>& out, std::uint8_t tag,
            const std::vector<std::uint8_t>& content) {
    out.push_back(tag);
    PutLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

// Gives the shortest two's complement form. The loop ends only when the rest is pure sign and the
// top bit of the front byte agrees with it: 128 needs 00 80, since 80 alone would read as -128,
// and -129 gives FF 7F.
std::vector<std::uint8_t> SignedContent(std::int32_t value) {
    std::vector<std::uint8_t> bytes;
    std::int64_t v = value;
    do {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(v & 0xFF));
        v >>= 8;
    } while (
        !((v == 0 && (bytes.front() & 0x80) == 0) || (v == -1 && (bytes.front() & 0x80) != 0)));
    return bytes;
}

std::vector<std::uint8_t> UnsignedContent(std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t v = value;
    do {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(v & 0xFF));
        v >>= 8;
    } while (v != 0);
    // Without the zero byte a value with its top bit set would read as negative: 128 goes out as
    // 00 80, and 4294967295 takes five bytes.
    if (bytes.front() & 0x80)
        bytes.insert(bytes.begin(), 0);
    return bytes;
}

std::vector<std::uint8_t> OidContent(const std::vector<std::uint32_t>& name) {
    std::vector<std::uint8_t> out;
    if (name.size() < 2) {
        out.push_back(name.empty() ? 0 : static_cast<std::uint8_t>(name[0] * 40));
        return out;
    }
    // Base 128, high group first, with the top bit set on every group but the last: 59081 becomes
    // 83 CD 49.
    auto put = [&out](std::uint64_t c) {
        std::vector<std::uint8_t> groups;
        do {
            groups.insert(groups.begin(), static_cast<std::uint8_t>(c & 0x7F));
            c >>= 7;
        } while (c != 0);
        for (std::size_t i = 0; i + 1 < groups.size(); ++i)
            groups[i] |= 0x80;
        out.insert(out.end(), groups.begin(), groups.end());
    };
    put(static_cast<std::uint64_t>(name[0]) * 40 + name[1]);
    for (std::size_t i = 2; i < name.size(); ++i)
        put(name[i]);
    return out;
}

// A cursor over the bytes from p up to end. It owns nothing, so the buffer must outlive it. After
// a false p may already have moved, so the caller has to give up on this Reader.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;

    bool Tlv(std::uint8_t* tag, const std::uint8_t** content, std::size_t* length) {
        if (end - p < 2)
            return false;
        *tag = *p++;
        std::size_t len = *p++;
        if (len & 0x80) {
            std::size_t count = len & 0x7F;
            // The indefinite form (80) and more than four length bytes are refused, which keeps
            // len within 32 bits.
            if (count == 0 || count > 4 || static_cast<std::size_t>(end - p) < count)
                return false;
            len = 0;
            for (std::size_t i = 0; i < count; ++i)
                len = (len << 8) | *p++;
        }
        if (static_cast<std::size_t>(end - p) < len)
            return false;
        *content = p;
        *length = len;
        p += len;
        return true;
    }

    bool Integer(std::int32_t* value) {
        std::uint8_t tag;
        const std::uint8_t* c;
        std::size_t n;
        if (!Tlv(&tag, &c, &n) || tag != 0x02 || n == 0 || n > 4)
            return false;
        // Starting from -1 fills the upper bits of a short negative number: FF 7F gives -129.
        std::int32_t v = (c[0] & 0x80) ? -1 : 0;
        for (std::size_t i = 0; i < n; ++i)
            v = static_cast<std::int32_t>((static_cast<std::uint32_t>(v) << 8) | c[i]);
        *value = v;
        return true;
    }
};

bool ParseOid(const std::uint8_t* c, std::size_t n, std::vector<std::uint32_t>* name) {
    name->clear();
    std::uint64_t value = 0;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        value = (value << 7) | (c[i] & 0x7F);
        // Stops a long run of continuation bytes before value can overflow its 64 bits.
        if (value > 0xFFFFFFFFull * 2)
            return false;
        if (c[i] & 0x80)
            continue;
        if (first) {
            // The first number packs two components as 40 * a + b, with a at most 2: 43 is 1.3,
            // and 180 is 2.100.
            std::uint32_t a = value < 80 ? static_cast<std::uint32_t>(value / 40) : 2;
            name->push_back(a);
            name->push_back(static_cast<std::uint32_t>(value - a * 40));
            first = false;
        } else {
            name->push_back(static_cast<std::uint32_t>(value));
        }
        value = 0;
    }
    // A last byte with its top bit set means that a component was cut short. Empty content passes
    // and leaves the name empty.
    return n == 0 || (c[n - 1] & 0x80) == 0;
}

}  // namespace

// The result is built in a local packet and moved to *out at the very end, so a false leaves *out
// as it was. The names, community and values are copied, so data may be reused afterwards.
bool BerParse(const std::uint8_t* data, std::size_t length, BerPacket* out) {
    Reader top{data, data + length};
    std::uint8_t tag;
    const std::uint8_t* c;
    std::size_t n;
    if (!top.Tlv(&tag, &c, &n) || tag != 0x30)
        return false;
    Reader msg{c, c + n};
    BerPacket packet;
    if (!msg.Integer(&packet.version))
        return false;
    if (!msg.Tlv(&tag, &c, &n) || tag != 0x04)
        return false;
    packet.community.assign(reinterpret_cast<const char*>(c), n);
    if (!msg.Tlv(&tag, &c, &n) || tag < 0xA0 || tag > 0xA3)
        return false;
    packet.pduType = tag;
    Reader pdu{c, c + n};
    if (!pdu.Integer(&packet.requestId) || !pdu.Integer(&packet.errorStatus) ||
        !pdu.Integer(&packet.errorIndex))
        return false;
    if (!pdu.Tlv(&tag, &c, &n) || tag != 0x30)
        return false;
    Reader list{c, c + n};
    while (list.p < list.end) {
        if (!list.Tlv(&tag, &c, &n) || tag != 0x30)
            return false;
        Reader vb{c, c + n};
        BerVarBind bind;
        if (!vb.Tlv(&tag, &c, &n) || tag != 0x06 || !ParseOid(c, n, &bind.name))
            return false;
        if (!vb.Tlv(&bind.tag, &c, &n))
            return false;
        bind.content.assign(c, c + n);
        packet.vars.push_back(std::move(bind));
    }
    *out = std::move(packet);
    return true;
}

std::vector<std::uint8_t> BerEncode(const BerPacket& packet) {
    std::vector<std::uint8_t> list;
    for (const BerVarBind& bind : packet.vars) {
        std::vector<std::uint8_t> vb;
        PutTlv(vb, 0x06, OidContent(bind.name));
        PutTlv(vb, bind.tag, bind.content);
        PutTlv(list, 0x30, vb);
    }
    std::vector<std::uint8_t> pdu;
    PutTlv(pdu, 0x02, SignedContent(packet.requestId));
    PutTlv(pdu, 0x02, SignedContent(packet.errorStatus));
    PutTlv(pdu, 0x02, SignedContent(packet.errorIndex));
    PutTlv(pdu, 0x30, list);
    std::vector<std::uint8_t> msg;
    PutTlv(msg, 0x02, SignedContent(packet.version));
    PutTlv(msg, 0x04, std::vector<std::uint8_t>(packet.community.begin(), packet.community.end()));
    // The PDU type goes out unchecked, so a script can also send one that BerParse refuses.
    PutTlv(msg, packet.pduType, pdu);
    std::vector<std::uint8_t> out;
    PutTlv(out, 0x30, msg);
    return out;
}

BerVarBind BerInteger(std::vector<std::uint32_t> name, std::int32_t value) {
    return BerVarBind{std::move(name), 0x02, SignedContent(value)};
}

BerVarBind BerOctets(std::vector<std::uint32_t> name, const std::string& bytes) {
    return BerVarBind{std::move(name), 0x04, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

BerVarBind BerNull(std::vector<std::uint32_t> name) {
    return BerVarBind{std::move(name), 0x05, {}};
}

BerVarBind BerUnsigned(std::vector<std::uint32_t> name, std::uint8_t tag, std::uint32_t value) {
    return BerVarBind{std::move(name), tag, UnsignedContent(value)};
}

std::vector<std::uint32_t> BerOid(const std::string& dotted) {
    std::vector<std::uint32_t> out;
    const char* p = dotted.c_str();
    while (*p) {
        char* end = nullptr;
        out.push_back(static_cast<std::uint32_t>(std::strtoul(p, &end, 10)));
        p = (*end == '.') ? end + 1 : end;
        // No dot was skipped and text is left, so p stands on a stray character. Without the break
        // strtoul would convert nothing there and the loop would append zeros for ever. "1.3x"
        // gives 1.3.
        if (end == p && *p)
            break;
    }
    return out;
}

std::string BerOidText(const std::vector<std::uint32_t>& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i)
            text += '.';
        text += std::to_string(name[i]);
    }
    return text;
}

}  // namespace zent_test
