#include "platform/afx/text_storage.h"

#include <cstring>
#include <stdexcept>
#include <utility>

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
    // Built apart: `text` may lie in the block being replaced.
    TextStorage fresh;
    fresh.Reserve(length);
    std::memcpy(fresh.data_, text, length);
    fresh.size_ = static_cast<std::uint32_t>(length);
    fresh.data_[length] = '\0';
    swap(fresh);
}

void TextStorage::append(const char* text, std::size_t length) {
    if (length == 0) {
        return;
    }
    if (length > kLongest - size_) {
        throw std::length_error("text too long");
    }
    const std::size_t total = size_ + length;
    if (total > capacity_) {
        // `text` may lie in this storage: copied into the new block before the old goes.
        std::size_t room = capacity_ * 2 > total ? capacity_ * 2 : total;
        if (room > kLongest) {
            room = kLongest;
        }
        char* block = new char[room + 1];
        std::memcpy(block, data_, size_);
        std::memcpy(block + size_, text, length);
        Release();
        data_ = block;
        capacity_ = static_cast<std::uint32_t>(room);
    } else {
        std::memmove(data_ + size_, text, length);
    }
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

void TextStorage::swap(TextStorage& other) noexcept {
    if (this == &other) {
        return;
    }
    TextStorage held(std::move(other));
    other.TakeFrom(*this);
    TakeFrom(held);
}

void TextStorage::Reserve(std::size_t length) {
    if (length <= capacity_) {
        return;
    }
    if (length > kLongest) {
        throw std::length_error("text too long");
    }
    std::size_t room = capacity_ * 2 > length ? capacity_ * 2 : length;
    if (room > kLongest) {
        room = kLongest;
    }
    char* block = new char[room + 1];
    std::memcpy(block, data_, size_ + 1);
    const std::uint32_t size = size_;
    Release();
    data_ = block;
    size_ = size;
    capacity_ = static_cast<std::uint32_t>(room);
}

void TextStorage::FreeBlock() noexcept {
    delete[] data_;
}

}  // namespace afx_detail
