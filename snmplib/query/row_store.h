// RowStore: the storage of the rows and cells a table builds while it walks. Objects are
// laid out one after another in a few large blocks, and the blocks go back to the heap
// all at once with the store, instead of a heap block per object freed one by one: a walk
// of a thousand rows builds four thousand of them and drops them all together.
//
// The store does not run destructors by itself: its owner ends every object it made (End)
// before the store goes. End also takes an object the store did not make, which it
// deletes, so an owner may end whatever its rows hold alike. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class RowStore {
  public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // A T built in the store; throws std::bad_alloc, or what T's constructor throws.
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        void* place = Take(sizeof(T), alignof(T));
        return ::new (place) T(std::forward<Args>(args)...);
    }

    // Destroys the object; deletes it when the store did not make it. Its storage in the
    // store is not used again.
    template <typename T>
    void End(T* object) noexcept {
        if (object == nullptr) {
            return;
        }
        if (Holds(object)) {
            object->~T();
        } else {
            delete object;
        }
    }

    // Whether the address lies in one of the store's blocks.
    bool Holds(const void* object) const noexcept;

  private:
    void* Take(std::size_t size, std::size_t align);
    void* TakeFromLast(std::size_t size, std::size_t align) noexcept;

    // Where each block lies, in the order of the addresses.
    struct Range {
        std::uintptr_t first = 0;
        std::size_t size = 0;
    };

    // The blocks in the order they were taken; their sizes are in ranges_.
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<Range> ranges_;
    std::size_t lastSize_ = 0;  // of the last block taken
    std::size_t used_ = 0;      // of the last block
    // The range that held the address Holds last found: objects are mostly ended in the
    // order they were made, so the next one is most likely in the same block.
    mutable std::size_t lastFound_ = 0;
};
