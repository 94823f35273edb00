// NodePool: the storage of a collection's nodes, taken from the heap in blocks of
// `blockSize` nodes, as the platform's collections do (their constructors' block size).
// A list or map then asks the allocator once per block instead of once per element.
//
// A freed node goes to the pool's free chain and is handed out again before a new block
// is taken; the blocks themselves are returned only by ReleaseAll(), which the collections
// call when they become empty (RemoveAll, or removing the last element), so a collection
// that shrinks without emptying keeps its largest size. Node addresses never move. An
// owner may also lend the pool storage for its first few nodes (Lend).
//
// REQUIRES: every node given to Destroy came from this pool's Make and is destroyed once;
// ReleaseAll only when no node is alive. Not thread-safe.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace afx_detail {

template <typename Node>
class NodePool {
    // A free node's storage holds the link to the next free one.
    union Slot {
        Slot* nextFree;
        alignas(Node) unsigned char storage[sizeof(Node)];
    };
    struct Block {
        Block* next;
        // The block's slots follow it in the same allocation.
        Slot* Slots() { return reinterpret_cast<Slot*>(this + 1); }
    };
    static_assert(alignof(Slot) <= alignof(std::max_align_t), "slots follow the block header");
    static_assert(sizeof(Block) % alignof(Slot) == 0, "slots follow the block header");

  public:
    // The size and alignment of the storage of one node, for owners that lend the pool some.
    static constexpr std::size_t kSlotSize = sizeof(Slot);
    static constexpr std::size_t kSlotAlign = alignof(Slot);

    // A block size below 1 is taken as 1.
    explicit NodePool(std::ptrdiff_t blockSize) : blockSize_(blockSize > 0 ? blockSize : 1) {}
    ~NodePool() { ReleaseAll(); }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A node built from the arguments; throws what the allocator or the node's constructor
    // throws, and then holds nothing more than before.
    template <typename... Args>
    Node* Make(Args&&... args) {
        if (free_ == nullptr)
            AddBlock();
        Slot* slot = free_;
        free_ = slot->nextFree;
        try {
            return ::new (static_cast<void*>(slot->storage)) Node{std::forward<Args>(args)...};
        } catch (...) {
            slot->nextFree = free_;
            free_ = slot;
            throw;
        }
    }

    void Destroy(Node* node) noexcept {
        node->~Node();
        Slot* slot = reinterpret_cast<Slot*>(node);
        slot->nextFree = free_;
        free_ = slot;
    }

    // Destroys every node of the chain that starts at `first` (linked through `next`), then
    // returns every block to the heap. REQUIRES: the chain holds every live node.
    void DestroyChain(Node* first) noexcept {
        while (first != nullptr) {
            Node* next = first->next;
            Destroy(first);
            first = next;
        }
        ReleaseAll();
    }

    // Returns every block to the heap; lent storage stays with the pool.
    void ReleaseAll() noexcept {
        if (blocks_ == nullptr)
            return;  // every slot is lent, and with no node alive every one is free
        while (blocks_ != nullptr) {
            Block* next = blocks_->next;
            ::operator delete(static_cast<void*>(blocks_));
            blocks_ = next;
        }
        free_ = nullptr;
        ChainLent();
    }

    // Hands the pool `count` node slots of storage that its owner keeps (kSlotSize bytes
    // each, aligned to kSlotAlign): they are used before any block is taken, and never
    // returned to the heap. A small collection then takes no block at all.
    // REQUIRES: no node alive; the storage outlives every node made from it.
    void Lend(void* storage, std::size_t count) noexcept {
        lent_ = static_cast<Slot*>(storage);
        lentCount_ = count;
        free_ = nullptr;
        ChainLent();
    }

    std::ptrdiff_t BlockSize() const { return blockSize_; }

  private:
    // Chained so that the first lent slot is handed out first.
    void ChainLent() noexcept {
        for (std::size_t i = lentCount_; i-- > 0;) {
            lent_[i].nextFree = free_;
            free_ = &lent_[i];
        }
    }

    void AddBlock() {
        const std::size_t count = static_cast<std::size_t>(blockSize_);
        void* memory = ::operator new(sizeof(Block) + count * sizeof(Slot));
        Block* block = static_cast<Block*>(memory);
        block->next = blocks_;
        blocks_ = block;
        // Chained so that the block's first slot is handed out first.
        Slot* slots = block->Slots();
        for (std::size_t i = count; i-- > 0;) {
            slots[i].nextFree = free_;
            free_ = &slots[i];
        }
    }

    std::ptrdiff_t blockSize_;
    Block* blocks_ = nullptr;
    Slot* free_ = nullptr;
    Slot* lent_ = nullptr;
    std::size_t lentCount_ = 0;
};

// Takes `n` out of a chain linked through `prev` and `next`, mending `head` and `tail`; the
// node itself is left as it is.
template <typename Node>
void UnlinkFromChain(Node* n, Node*& head, Node*& tail) noexcept {
    if (n->prev) {
        n->prev->next = n->next;
    } else {
        head = n->next;
    }
    if (n->next) {
        n->next->prev = n->prev;
    } else {
        tail = n->prev;
    }
}

}  // namespace afx_detail
