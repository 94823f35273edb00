// libFuzzer target for the event records read from the network and the message assembly.
// The input is a byte stream cut into reads: each read is a length byte followed by that
// many bytes. The first input byte picks the destination size. Every message that comes
// out must be exactly as long as its header says and fit the destination; every body goes
// through the from-network converter of its type, and the counted converters are run on
// raw input. Reads out of bounds are caught by the sanitizers the target is built with.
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
                std::memcpy(&count, body.data() + offsetof(NmsEntryListBody, Count),
                            sizeof count);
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
            for (auto convert : {nms_ntoh_list16, nms_ntoh_list8, nms_ntoh_pair_list,
                                 nms_ntoh_value_list}) {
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
    NmsStreamReader read = [&](BYTE* buffer, DWORD capacity, DWORD* count) -> LONG {
        if (pos >= size) {
            return NMS_EVENT_ERR_CLOSED;
        }
        std::size_t piece = data[pos++];
        if (piece == 0) {
            return NMS_EVENT_WOULD_BLOCK;
        }
        piece = std::min({piece, size - pos, static_cast<std::size_t>(capacity)});
        if (piece == 0) {
            return NMS_EVENT_ERR_CLOSED;
        }
        std::memcpy(buffer, data + pos, piece);
        pos += piece;
        *count = static_cast<DWORD>(piece);
        return NMS_OK;
    };

    NmsMessageAssembler assembler;
    for (int calls = 0; calls < 10000; ++calls) {
        std::vector<BYTE> destination(destinationSize);
        const LONG result = assembler.Next(destination.data(), destinationSize, read);
        if (result == NMS_EVENT_ERR_CLOSED) {
            break;
        }
        if (result != NMS_OK) {
            check(result == NMS_EVENT_WOULD_BLOCK || result == NMS_EVENT_ERR_TOO_LONG);
            continue;
        }
        NmsHeader header;
        std::memcpy(&header, destination.data(), sizeof header);
        nms_ntoh_header(&header);
        check(header.BodyLength + std::uint64_t{NMS_HEADER_SIZE} <= destinationSize);
        ConvertBody(header.Type, std::vector<BYTE>(destination.begin() + NMS_HEADER_SIZE,
                                                   destination.begin() + NMS_HEADER_SIZE +
                                                       header.BodyLength));
    }
    return 0;
}
