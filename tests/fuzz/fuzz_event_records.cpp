// libFuzzer target for the event records read from the network and the message assembly.
// The input is a byte stream cut into reads: each read is a length byte followed by that
// many bytes; a length of 0 is a read that would block, and 0xFF ends the connection and
// starts the next one (another key for the same socket number, as a reused descriptor
// number has). The first input byte picks the destination size. Every message that
// comes out must be exactly as long as its header says and fit the destination; every
// body goes through the from-network converter of its type, and the counted converters
// are run on raw input. What the assembler hands out for each connection must be what a
// plain framing of that connection's own bytes gives, in order: nothing of one connection
// (bytes, a partial message, a skip) reaches the next. Reads out of bounds are caught by
// the sanitizers the target is built with.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nms/event/event_assembly.h"
#include "nms/event/event_records.h"
#include "platform/winsock/winsock.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// What a message read gives: the message, or empty for one refused as too long.
using Outcome = std::vector<BYTE>;

// The plain framing of one connection's bytes: each whole header gives a refusal when its
// message does not fit `size`, else the message once all of it is there.
std::vector<Outcome> Frame(const std::vector<BYTE>& stream, DWORD size) {
    std::vector<Outcome> out;
    std::size_t pos = 0;
    while (stream.size() - pos >= NMS_HEADER_SIZE) {
        DWORD body;
        std::memcpy(&body, stream.data() + pos, sizeof body);
        const std::uint64_t length = std::uint64_t{ntohl(body)} + NMS_HEADER_SIZE;
        if (length > size) {
            out.emplace_back();
        } else if (stream.size() - pos >= length) {
            out.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                             stream.begin() + static_cast<std::ptrdiff_t>(pos + length));
        } else {
            break;
        }
        if (stream.size() - pos < length) {
            break;
        }
        pos += static_cast<std::size_t>(length);
    }
    return out;
}

// The assembler's outcomes of a connection are the first ones of its plain framing.
void CheckConnection(const std::vector<BYTE>& stream, const std::vector<Outcome>& got, DWORD size) {
    const std::vector<Outcome> expected = Frame(stream, size);
    check(got.size() <= expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        check(got[i] == expected[i]);
    }
}

void ConvertBody(WORD type, std::vector<BYTE> body) {
    const DWORD length = static_cast<DWORD>(body.size());
    switch (type) {
        case NMS_MSG_REGISTER:
            if (length >= sizeof(NmsRegisterBody)) {
                NmsRegisterBody record;
                std::memcpy(&record, body.data(), sizeof record);
                nms_ntoh_register(&record);
            }
            break;
        case NMS_MSG_ENTRY_LIST: {
            // Only the bytes received, in a block of their own size: a count that reaches
            // past them must be refused, not read.
            const LONG result =
                nms_ntoh_entry_list(reinterpret_cast<NmsEntryListBody*>(body.data()), length);
            if (result == NMS_OK) {
                WORD count;
                std::memcpy(&count, body.data() + offsetof(NmsEntryListBody, Count), sizeof count);
                check(count <= NMS_MAX_LIST_ENTRIES);
                check(16u + count * sizeof(NmsListEntry) <= length);
            }
            break;
        }
        case NMS_MSG_REPLY:
            if (length >= sizeof(NmsReplyBody)) {
                NmsReplyBody record;
                std::memcpy(&record, body.data(), sizeof record);
                nms_ntoh_reply(&record);
            }
            break;
        default:
            for (auto convert :
                 {nms_ntoh_list16, nms_ntoh_list8, nms_ntoh_pair_list, nms_ntoh_value_list}) {
                std::vector<BYTE> copy = body;
                convert(copy.data(), length);
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // Destination sizes around the interesting bounds: a header, a reply, a queued block.
    static const DWORD kSizes[] = {20, 21, 40, 100, 1044, 1048, 4096};
    const DWORD destinationSize = kSizes[data[0] % std::size(kSizes)];
    ++data;
    --size;

    // The counted converters straight over the raw input.
    for (auto convert :
         {nms_ntoh_list16, nms_ntoh_list8, nms_ntoh_pair_list, nms_ntoh_value_list}) {
        std::vector<BYTE> copy(data, data + size);
        convert(copy.data(), static_cast<DWORD>(copy.size()));
    }

    std::size_t pos = 0;
    bool connectionEnds = false;
    std::vector<BYTE> stream;  // the current connection's bytes, as read
    NmsStreamReader read = [&](BYTE* buffer, DWORD capacity, DWORD* count) -> LONG {
        if (pos >= size) {
            return NMS_EVENT_ERR_CLOSED;
        }
        std::size_t piece = data[pos++];
        if (piece == 0) {
            return NMS_EVENT_WOULD_BLOCK;
        }
        if (piece == 0xFF) {
            connectionEnds = true;
            return NMS_EVENT_WOULD_BLOCK;
        }
        piece = std::min({piece, size - pos, static_cast<std::size_t>(capacity)});
        if (piece == 0) {
            return NMS_EVENT_ERR_CLOSED;
        }
        std::memcpy(buffer, data + pos, piece);
        stream.insert(stream.end(), data + pos, data + pos + piece);
        pos += piece;
        *count = static_cast<DWORD>(piece);
        return NMS_OK;
    };

    NmsMessageAssembler assembler;
    NmsConnectionKey connection{7, 0x0100007F, 1};
    std::vector<Outcome> got;
    for (int calls = 0; calls < 10000; ++calls) {
        std::vector<BYTE> destination(destinationSize);
        const LONG result = assembler.Next(connection, destination.data(), destinationSize, read);
        if (result == NMS_EVENT_ERR_TOO_LONG) {
            got.emplace_back();
        } else if (result == NMS_OK) {
            NmsHeader header;
            std::memcpy(&header, destination.data(), sizeof header);
            nms_ntoh_header(&header);
            check(header.BodyLength + std::uint64_t{NMS_HEADER_SIZE} <= destinationSize);
            const std::size_t length = NMS_HEADER_SIZE + header.BodyLength;
            got.emplace_back(destination.begin(),
                             destination.begin() + static_cast<std::ptrdiff_t>(length));
            ConvertBody(header.Type, std::vector<BYTE>(destination.begin() + NMS_HEADER_SIZE,
                                                       destination.begin() +
                                                           static_cast<std::ptrdiff_t>(length)));
        } else {
            check(result == NMS_EVENT_WOULD_BLOCK || result == NMS_EVENT_ERR_CLOSED);
        }
        if (result == NMS_EVENT_ERR_CLOSED || connectionEnds) {
            CheckConnection(stream, got, destinationSize);
            stream.clear();
            got.clear();
            if (result == NMS_EVENT_ERR_CLOSED) {
                break;
            }
            connectionEnds = false;
            ++connection.localPort;
        }
    }
    return 0;
}
