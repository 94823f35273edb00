// Hash maps with POSITION iteration: CMapStringToOb, CMapStringToPtr, CMapStringToString
// and CMapWordToOb.
//
// Keys match exactly (string keys are case-sensitive). The maps of pointers do not own
// the objects they point to: RemoveKey and RemoveAll forget the pointer, the caller
// deletes the object. Iteration visits entries in the order they were first added:
//   POSITION pos = map.GetStartPosition();
//   while (pos) { map.GetNextAssoc(pos, key, value); ... }
// Removing the entry just returned by GetNextAssoc (or any entry other than the one
// `pos` now names) during such a walk is safe. Entries are taken from the heap in blocks
// of the constructor's block size (node_pool.h) and returned when the map becomes empty;
// the first 16 buckets live in the map itself.
//
// REQUIRES: GetNextAssoc with a non-null POSITION obtained from this map. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/afx/cstring.h"
#include "platform/afx/node_pool.h"
#include "platform/afx/object.h"
#include "platform/afx/position.h"
#include "platform/win32/windef.h"

namespace afx_detail {

// Hashing and matching of the two key kinds, against the argument a caller passes. A text
// key is measured once per call (KeyOf) and then hashed, compared and copied by its length.
// Short keys (the row and cell numbers of tables, most names) are hashed inline, a byte at
// a time (FNV-1a); longer ones by the standard library's string hash.
inline std::string_view KeyOf(const char* key) {
    return key != nullptr ? std::string_view(key) : std::string_view();
}
inline WORD KeyOf(WORD key) {
    return key;
}
inline std::size_t KeyHash(std::string_view text) {
    if (text.size() > 16)
        return std::hash<std::string_view>()(text);
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}
inline std::size_t KeyHash(WORD key) {
    return key;
}
inline bool KeyEquals(const CString& stored, std::string_view key) {
    return stored.view() == key;
}
inline bool KeyEquals(WORD stored, WORD key) {
    return stored == key;
}
// The stored key of a measured argument: a C string's text holds no NUL, so it needs no cut.
inline CString StoredKey(std::string_view text) {
    return CString(text, CString::kWholeText);
}
inline WORD StoredKey(WORD key) {
    return key;
}

// Each entry is one node, in two chains: the insertion order (for the walk) and its hash
// bucket. A table fills up to one entry per bucket, then doubles.
template <typename K, typename KArg, typename V, typename VArg>
class Map : public CObject {
    // The argument as measured by KeyOf.
    using KeyView = decltype(KeyOf(std::declval<KArg>()));

    struct Node {
        // The key is made in place from the caller's argument, the value empty: no
        // temporary to move in and destroy.
        Node(Node* before, std::size_t keyHash, KeyView newKey)
            : prev(before),
              next(nullptr),
              sameBucket(nullptr),
              hash(keyHash),
              key(StoredKey(newKey)),
              value() {}

        Node* prev;
        Node* next;
        Node* sameBucket;
        std::size_t hash;
        K key;
        V value;
    };

  public:
    // Entries come from the heap `blockSize` at a time (at least one).
    explicit Map(INT_PTR blockSize = 10) : pool_(blockSize) {}
    ~Map() override { RemoveAll(); }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(count_); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return count_ == 0 ? TRUE : FALSE; }

    // TRUE and the value when `key` is present; FALSE and `value` untouched otherwise.
    BOOL Lookup(KArg key, V& value) const {
        const KeyView text = KeyOf(key);
        const Node* n = Find(text, KeyHash(text));
        if (n == nullptr)
            return FALSE;
        value = n->value;
        return TRUE;
    }

    // The stored value of `key` without copying it, or null when absent. Valid until the
    // entry is removed. (Our addition, for callers that only read the value.)
    const V* LookupPtr(KArg key) const {
        const KeyView text = KeyOf(key);
        const Node* n = Find(text, KeyHash(text));
        return n != nullptr ? &n->value : nullptr;
    }

    // The value slot of `key`, added with a default value (null, empty) when absent.
    V& operator[](KArg key) {
        const KeyView text = KeyOf(key);
        const std::size_t hash = KeyHash(text);
        if (Node* found = Find(text, hash))
            return found->value;
        if (count_ >= bucketCount_)
            Grow();
        Node* n = pool_.Make(tail_, hash, text);
        if (tail_) {
            tail_->next = n;
        } else {
            head_ = n;
        }
        tail_ = n;
        Node*& bucket = buckets_[hash & (bucketCount_ - 1)];
        n->sameBucket = bucket;
        bucket = n;
        ++count_;
        return n->value;
    }

    void SetAt(KArg key, VArg value) { (*this)[key] = value; }

    // TRUE when the key was present.
    BOOL RemoveKey(KArg key) {
        if (count_ == 0)
            return FALSE;
        const KeyView text = KeyOf(key);
        const std::size_t hash = KeyHash(text);
        for (Node** link = &buckets_[hash & (bucketCount_ - 1)]; *link != nullptr;
             link = &(*link)->sameBucket) {
            Node* n = *link;
            if (n->hash == hash && KeyEquals(n->key, text)) {
                *link = n->sameBucket;
                Unlink(n);
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll() {
        if (count_ == 0) {
            // The buckets are empty already; only blocks left by a failed insertion remain.
            pool_.ReleaseAll();
            return;
        }
        pool_.DestroyChain(head_);
        head_ = tail_ = nullptr;
        count_ = 0;
        grown_.reset();
        buckets_ = inline_;
        bucketCount_ = kInlineBuckets;
        std::fill(inline_, inline_ + kInlineBuckets, nullptr);
    }

    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(head_); }

    void GetNextAssoc(POSITION& pos, K& key, V& value) const {
        Node* n = reinterpret_cast<Node*>(pos);
        key = n->key;
        value = n->value;
        pos = reinterpret_cast<POSITION>(n->next);
    }

    // GetNextAssoc for a caller that needs only the value: the key is not copied. (Our
    // addition.) The reference is valid until the entry is removed.
    const V& GetNextValue(POSITION& pos) const {
        Node* n = reinterpret_cast<Node*>(pos);
        pos = reinterpret_cast<POSITION>(n->next);
        return n->value;
    }

  protected:
    static constexpr std::size_t kNodeSize = NodePool<Node>::kSlotSize;
    static constexpr std::size_t kNodeAlign = NodePool<Node>::kSlotAlign;

    // Lends the map storage for its first `count` entries (see NodePool::Lend).
    // REQUIRES: the map is empty, and stays so once the storage is gone.
    void LendEntries(void* storage, std::size_t count) noexcept { pool_.Lend(storage, count); }

  private:
    Node* Find(KeyView key, std::size_t hash) const {
        if (count_ == 0)
            return nullptr;
        for (Node* n = buckets_[hash & (bucketCount_ - 1)]; n != nullptr; n = n->sameBucket) {
            if (n->hash == hash && KeyEquals(n->key, key))
                return n;
        }
        return nullptr;
    }

    // Doubles the buckets and puts every entry in its new bucket.
    void Grow() {
        const std::size_t size = bucketCount_ * 2;
        std::unique_ptr<Node*[]> grown(new Node*[size]());
        for (Node* n = head_; n != nullptr; n = n->next) {
            Node*& bucket = grown[n->hash & (size - 1)];
            n->sameBucket = bucket;
            bucket = n;
        }
        grown_ = std::move(grown);
        buckets_ = grown_.get();
        bucketCount_ = size;
    }

    // Takes `n` out of the insertion order and destroys it; its bucket no longer holds it.
    void Unlink(Node* n) {
        UnlinkFromChain(n, head_, tail_);
        --count_;
        pool_.Destroy(n);
        if (count_ == 0)
            RemoveAll();
    }

    static constexpr std::size_t kInlineBuckets = 16;

    NodePool<Node> pool_;
    Node* inline_[kInlineBuckets] = {};
    std::unique_ptr<Node*[]> grown_;  // the buckets once there are more than the inline ones
    Node** buckets_ = inline_;        // a power of two of them
    std::size_t bucketCount_ = kInlineBuckets;
    std::size_t count_ = 0;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

}  // namespace afx_detail

class CMapStringToOb : public afx_detail::Map<CString, const char*, CObject*, CObject*> {
  public:
    explicit CMapStringToOb(INT_PTR blockSize = 10) : Map(blockSize) {}
};

class CMapStringToPtr : public afx_detail::Map<CString, const char*, void*, void*> {
  public:
    explicit CMapStringToPtr(INT_PTR blockSize = 10) : Map(blockSize) {}
};

class CMapStringToString : public afx_detail::Map<CString, const char*, CString, const char*> {
  public:
    explicit CMapStringToString(INT_PTR blockSize = 10) : Map(blockSize) {}
};

class CMapWordToOb : public afx_detail::Map<WORD, WORD, CObject*, CObject*> {
  public:
    explicit CMapWordToOb(INT_PTR blockSize = 10) : Map(blockSize) {}
};

// One of the maps above that keeps its first `N` entries inside itself, and takes blocks
// from the heap only beyond them: for the many small maps that live in other objects.
// (Our addition.)
template <typename MapType, std::size_t N>
class MapWithInlineEntries : public MapType {
  public:
    explicit MapWithInlineEntries(INT_PTR blockSize = 10) : MapType(blockSize) {
        this->LendEntries(storage_, N);
    }
    // Emptied here, while the storage of its first entries still lives, and the storage
    // taken back from the pool.
    ~MapWithInlineEntries() override {
        this->RemoveAll();
        this->LendEntries(nullptr, 0);
    }

  private:
    alignas(MapType::kNodeAlign) unsigned char storage_[N * MapType::kNodeSize];
};
