// TextStorage: the characters of a CString. A text of up to kInline characters is kept
// inside the object itself, so the names and values a table holds by the thousand (an OID
// in dotted form, a short value) take no heap block of their own; a longer text takes
// one, which grows by doubling. The text is always followed by a NUL.
//
// A value type like std::string: copies are deep, a moved-from storage is empty. Not
// safe to change from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace afx_detail {

class TextStorage {
  public:
    static constexpr std::size_t kInline = 47;

    TextStorage() noexcept { inline_[0] = '\0'; }
    // At most `length` characters of `text` (which may hold NULs: they are kept).
    TextStorage(const char* text, std::size_t length) : TextStorage() { assign(text, length); }
    TextStorage(const TextStorage& other) : TextStorage() { assign(other.data_, other.size_); }
    TextStorage(TextStorage&& other) noexcept : TextStorage() { TakeFrom(other); }
    TextStorage& operator=(const TextStorage& other) {
        if (this != &other) {
            assign(other.data_, other.size_);
        }
        return *this;
    }
    TextStorage& operator=(TextStorage&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~TextStorage() {
        if (data_ != inline_) {
            FreeBlock();
        }
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* c_str() const noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    char* data() noexcept { return data_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    char operator[](std::size_t index) const noexcept { return data_[index]; }
    char& operator[](std::size_t index) noexcept { return data_[index]; }
    char* begin() noexcept { return data_; }
    char* end() noexcept { return data_ + size_; }

    void clear() noexcept {
        size_ = 0;
        data_[0] = '\0';
    }
    // Keeps the first `length` characters, or adds `fill` up to `length`.
    void resize(std::size_t length, char fill = '\0');
    // `text` may lie inside this storage.
    void assign(const char* text, std::size_t length) {
        if (length > capacity_) {
            AssignLonger(text, length);
            return;
        }
        if (length != 0) {
            std::memmove(data_, text, length);
        }
        size_ = static_cast<std::uint32_t>(length);
        data_[length] = '\0';
    }
    void append(const char* text, std::size_t length);
    void push_back(char ch) { append(&ch, 1); }
    // Removes the first `count` characters (all of them when count is larger).
    void erase_front(std::size_t count) noexcept;

  private:
    // Room for at least `length` characters and the NUL, keeping the text.
    void Reserve(std::size_t length);
    // As Reserve, for a length beyond the present room; at least doubles it. Returns the
    // block the text was in (null for the inline characters), for the caller to free.
    std::unique_ptr<char[]> MoveToLargerBlock(std::size_t length);
    // assign() of a text longer than the present room: a block of the text's own size.
    void AssignLonger(const char* text, std::size_t length);
    void FreeBlock() noexcept;

    void Release() noexcept {
        if (data_ != inline_) {
            FreeBlock();
        }
        data_ = inline_;
        size_ = 0;
        capacity_ = kInline;
        inline_[0] = '\0';
    }

    // Takes over another storage's text and leaves it empty; this one must be empty and
    // inline.
    void TakeFrom(TextStorage& other) noexcept {
        if (other.data_ == other.inline_) {
            // The whole inline buffer: a copy of fixed size, which needs no call.
            std::memcpy(inline_, other.inline_, sizeof inline_);
        } else {
            data_ = other.data_;
            capacity_ = other.capacity_;
        }
        size_ = other.size_;
        other.data_ = other.inline_;
        other.size_ = 0;
        other.capacity_ = kInline;
        other.inline_[0] = '\0';
    }

    char* data_ = inline_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;  // characters, the NUL not counted
    char inline_[kInline + 1];
};

}  // namespace afx_detail
