#include "snmplib/query/row_store.h"

#include <algorithm>
#include <cstdint>

namespace {

// Blocks grow from the first size to the largest by doubling. The largest is large on
// purpose: a heap that sees a block this size freed keeps that much memory for the next
// one (the C library here stops giving the top of its heap back to the system below twice
// the largest block it has seen freed), so a table of up to about 2 MB (some thousand
// rows) reuses the pages of the table before it. With blocks of 64 KB every walk of a
// 1,000-row table gave its pages back and took some 475 page faults to get them again.
constexpr std::size_t kFirstBlock = 4 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;

}  // namespace

bool RowStore::Holds(const void* object) const noexcept {
    // Compared as integers: pointers into different blocks have no order of their own.
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    if (lastFound_ < ranges_.size() && at - ranges_[lastFound_].first < ranges_[lastFound_].size) {
        return true;
    }
    // The last block that starts at or before the address is the only one that can hold it.
    auto after = std::upper_bound(
        ranges_.begin(), ranges_.end(), at,
        [](std::uintptr_t address, const Range& range) { return address < range.first; });
    if (after == ranges_.begin()) {
        return false;
    }
    const Range& range = *(after - 1);
    if (at - range.first >= range.size) {
        return false;
    }
    lastFound_ = static_cast<std::size_t>(after - 1 - ranges_.begin());
    return true;
}

void* RowStore::Take(std::size_t size, std::size_t align) {
    if (void* place = TakeFromLast(size, align)) {
        return place;
    }
    std::size_t blockSize = blocks_.empty() ? kFirstBlock : lastSize_ * 2;
    if (blockSize > kLargestBlock) {
        blockSize = kLargestBlock;
    }
    // An object larger than a block gets a block of its own size, with room to align it.
    if (blockSize < align || blockSize - (align - 1) < size) {
        blockSize = size + align - 1;
    }
    // Not cleared: every object is built in its place.
    std::unique_ptr<std::byte[]> bytes(new std::byte[blockSize]);
    const Range range{reinterpret_cast<std::uintptr_t>(bytes.get()), blockSize};
    ranges_.reserve(ranges_.size() + 1);
    blocks_.push_back(std::move(bytes));
    lastSize_ = blockSize;
    ranges_.insert(
        std::upper_bound(ranges_.begin(), ranges_.end(), range,
                         [](const Range& a, const Range& b) { return a.first < b.first; }),
        range);
    used_ = 0;
    return TakeFromLast(size, align);
}

void* RowStore::TakeFromLast(std::size_t size, std::size_t align) noexcept {
    if (blocks_.empty()) {
        return nullptr;
    }
    std::byte* const last = blocks_.back().get();
    const auto base = reinterpret_cast<std::uintptr_t>(last);
    // Aligned by address, so that any alignment a power of two can be met.
    const std::size_t start = ((base + used_ + align - 1) & ~(align - 1)) - base;
    if (start > lastSize_ || lastSize_ - start < size) {
        return nullptr;
    }
    used_ = start + size;
    return last + start;
}
