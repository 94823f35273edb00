/*
 * Takes the place of the C allocator's entry points and of operator new and delete, adds one to a
 * single atomic counter per allocation request and leaves the real work to the __libc_ functions.
 * The new operators call those functions directly rather than through the malloc below, so one new
 * counts once, not twice. Releases are not counted, and all of them end in __libc_free, whichever
 * function made the block.
 */
#include "bench/support/allocation_count.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

// The C library's own allocator, under the names it exports beside malloc; the counting
// functions below hand every request to it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialized, so counting works for allocations made before main.
std::atomic<std::uint64_t> g_allocations{0};

void Count() {
    // Relaxed order is enough: the sum stays exact across threads, and no other data is published
    // through the counter.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* New(std::size_t size) {
    Count();
    // operator new(0) must still return a unique block.
    void* block = __libc_malloc(size == 0 ? 1 : size);
    // The request was counted before it was tried, so a failed one is in the total too.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* NewAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    // __libc_malloc promises only the default alignment. A block from __libc_memalign may still go
    // to __libc_free, which is why the aligned deletes need no path of their own.
    void* block = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

}  // namespace

namespace benchsupport {

bool allocations_counted() {
    return true;
}

std::uint64_t allocations_now() {
    return g_allocations.load(std::memory_order_relaxed);
}

}  // namespace benchsupport

extern "C" {

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    // A null block makes this a malloc in effect. Resizing an existing block is not counted, even
    // when the block moves.
    if (block == nullptr)
        Count();
    return __libc_realloc(block, size);
}

void free(void* block) {
    __libc_free(block);
}

}  // extern "C"

void* operator new(std::size_t size) {
    return New(size);
}
void* operator new[](std::size_t size) {
    return New(size);
}
// Does not go through New, whose bad_alloc would end the program on leaving a noexcept function; a
// null result is passed on to the caller instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment);
}
void operator delete(void* block) noexcept {
    __libc_free(block);
}
void operator delete[](void* block) noexcept {
    __libc_free(block);
}
// The size is not needed: the C library finds it from the block itself.
void operator delete(void* block, std::size_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
