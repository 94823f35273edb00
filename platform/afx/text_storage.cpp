#include "platform/afx/text_storage.h"

#include <cstring>
#include <stdexcept>

namespace afx_detail {

namespace {

// A CString's length is an int.
constexpr std::size_t kLongest = 0x7FFFFFFE;

}  // namespace

void TextStorage::resize(std::size_t length, char fill) {
    if (length > size_) {
        Reserve(length);
        std::memset(data_ + size_, fill, length - size_);
    }
    size_ = static_cast<std::uint32_t>(length);
    data_[length] = '\0';
}

void TextStorage::AssignLonger(const char* text, std::size_t length) {
    if (length > kLongest) {
        throw std::length_error("text too long");
    }
    char* block = new char[length + 1];
    // Copied before the old block goes: `text` may lie in it.
    std::memcpy(block, text, length);
    block[length] = '\0';
    if (data_ != inline_) {
        FreeBlock();
    }
    data_ = block;
    size_ = static_cast<std::uint32_t>(length);
    capacity_ = static_cast<std::uint32_t>(length);
}

void TextStorage::append(const char* text, std::size_t length) {
    if (length == 0) {
        return;
    }
    if (length > kLongest - size_) {
        throw std::length_error("text too long");
    }
    const std::size_t total = size_ + length;
    // Kept until `text`, which may lie in it, is copied.
    std::unique_ptr<char[]> old;
    if (total > capacity_) {
        old = MoveToLargerBlock(total);
    }
    std::memmove(data_ + size_, text, length);
    size_ = static_cast<std::uint32_t>(total);
    data_[total] = '\0';
}

void TextStorage::erase_front(std::size_t count) noexcept {
    if (count > size_) {
        count = size_;
    }
    std::memmove(data_, data_ + count, size_ - count + 1);
    size_ -= static_cast<std::uint32_t>(count);
}

void TextStorage::Reserve(std::size_t length) {
    if (length > capacity_) {
        MoveToLargerBlock(length);
    }
}

std::unique_ptr<char[]> TextStorage::MoveToLargerBlock(std::size_t length) {
    if (length > kLongest) {
        throw std::length_error("text too long");
    }
    std::size_t room = capacity_ * 2 > length ? capacity_ * 2 : length;
    if (room > kLongest) {
        room = kLongest;
    }
    char* block = new char[room + 1];
    std::memcpy(block, data_, size_ + 1);
    // The inline characters stay as they were, so a caller reading from them may go on.
    std::unique_ptr<char[]> old(data_ != inline_ ? data_ : nullptr);
    data_ = block;
    capacity_ = static_cast<std::uint32_t>(room);
    return old;
}

void TextStorage::FreeBlock() noexcept {
    delete[] data_;
}

}  // namespace afx_detail
