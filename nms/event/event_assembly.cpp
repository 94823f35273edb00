/*
 * Turns reads of any size into whole messages. Next first finishes a pending skip, then copies a
 * message straight from buffer_ if it is whole there, and otherwise moves the bytes into partial_,
 * header first, because the header gives the length. It reads again only once unread_ is 0, since
 * each read overwrites buffer_ from its start.
 */
#include "nms/event/event_assembly.h"

#include <algorithm>
#include <cstring>

#include "platform/winsock/winsock.h"

std::uint64_t NmsMessageAssembler::MessageLength(const BYTE* header) {
    DWORD body;
    std::memcpy(&body, header, sizeof body);
    // The sum is 64-bit so that a body length near the 32-bit limit cannot wrap to a small total.
    return static_cast<std::uint64_t>(ntohl(body)) + NMS_HEADER_SIZE;
}

bool NmsMessageAssembler::WholeMessageBuffered() const {
    // With a skip or a partial message pending, the bytes at readPos_ continue an older message
    // and must not be read as a header.
    return skipRemaining_ == 0 && partial_.empty() && unread_ >= NMS_HEADER_SIZE &&
           MessageLength(buffer_ + readPos_) <= unread_;
}

bool NmsMessageAssembler::WholeMessageBuffered(const NmsConnectionKey& connection) const {
    return connection == owner_ && WholeMessageBuffered();
}

bool NmsMessageAssembler::Empty() const {
    return unread_ == 0 && partial_.empty() && skipRemaining_ == 0;
}

void NmsMessageAssembler::Reset() {
    owner_ = NmsConnectionKey{};
    readPos_ = 0;
    unread_ = 0;
    partial_.clear();
    partial_.shrink_to_fit();
    skipRemaining_ = 0;
}

void NmsMessageAssembler::Take(std::size_t count) {
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(count, unread_));
    partial_.insert(partial_.end(), buffer_ + readPos_, buffer_ + readPos_ + n);
    readPos_ += n;
    unread_ -= n;
}

// Callers set skipRemaining_ to at least count beforehand, or the subtraction would wrap.
void NmsMessageAssembler::Drop(std::uint64_t count) {
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(count, unread_));
    readPos_ += n;
    unread_ -= n;
    skipRemaining_ -= n;
}

LONG NmsMessageAssembler::Next(const NmsConnectionKey& connection, BYTE* destination, DWORD size,
                               const NmsStreamReader& read) {
    if (!(connection == owner_)) {
        Reset();
        owner_ = connection;
    }
    for (;;) {
        if (skipRemaining_ > 0) {
            Drop(skipRemaining_);
        }
        if (skipRemaining_ == 0) {
            if (WholeMessageBuffered()) {
                const std::uint64_t length = MessageLength(buffer_ + readPos_);
                if (length > size) {
                    skipRemaining_ = length;
                    Drop(length);
                    return NMS_EVENT_ERR_TOO_LONG;
                }
                std::memcpy(destination, buffer_ + readPos_, static_cast<std::size_t>(length));
                readPos_ += static_cast<DWORD>(length);
                unread_ -= static_cast<DWORD>(length);
                return NMS_OK;
            }
            if (partial_.size() < NMS_HEADER_SIZE) {
                Take(NMS_HEADER_SIZE - partial_.size());
            }
            if (partial_.size() >= NMS_HEADER_SIZE) {
                const std::uint64_t length = MessageLength(partial_.data());
                if (length > size) {
                    // For a 1500-byte message, size 1044 and a full first read, 20 bytes are in
                    // partial_, so 1480 remain to skip; Drop takes the 1024 buffered and leaves
                    // 456 for later calls.
                    skipRemaining_ = length - partial_.size();
                    partial_.clear();
                    Drop(skipRemaining_);
                    return NMS_EVENT_ERR_TOO_LONG;
                }
                Take(static_cast<std::size_t>(length) - partial_.size());
                if (partial_.size() == length) {
                    std::memcpy(destination, partial_.data(), partial_.size());
                    partial_.clear();
                    return NMS_OK;
                }
            }
        }
        // Everything buffered is taken: the message needs more bytes.
        DWORD count = 0;
        const LONG result = read(buffer_, kBufferSize, &count);
        if (result != NMS_OK) {
            // Would-block keeps partial_ and the skip count, so the next call resumes mid-message.
            if (result != NMS_EVENT_WOULD_BLOCK) {
                Reset();
            }
            return result;
        }
        readPos_ = 0;
        unread_ = std::min(count, kBufferSize);
    }
}
