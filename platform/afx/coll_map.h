// Hash maps with POSITION iteration: CMapStringToOb, CMapStringToPtr, CMapStringToString
// and CMapWordToOb.
//
// Keys match exactly (string keys are case-sensitive). The maps of pointers do not own
// the objects they point to: RemoveKey and RemoveAll forget the pointer, the caller
// deletes the object. Iteration visits entries in the order they were first added:
//   POSITION pos = map.GetStartPosition();
//   while (pos) { map.GetNextAssoc(pos, key, value); ... }
// Removing the entry just returned by GetNextAssoc (or any entry other than the one
// `pos` now names) during such a walk is safe.
//
// REQUIRES: GetNextAssoc with a non-null POSITION obtained from this map. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/afx/position.h"
#include "platform/win32/windef.h"

namespace afx_detail {

// Hashing and matching of the two key kinds, against the argument a caller passes.
inline std::size_t KeyHash(const char* key) {
    return std::hash<std::string_view>()(key != nullptr ? key : "");
}
inline std::size_t KeyHash(WORD key) {
    return key;
}
inline bool KeyEquals(const CString& stored, const char* key) {
    return stored == (key != nullptr ? key : "");
}
inline bool KeyEquals(WORD stored, WORD key) {
    return stored == key;
}

// Each entry is one node, in two chains: the insertion order (for the walk) and its hash
// bucket. A table fills up to one entry per bucket, then doubles.
template <typename K, typename KArg, typename V, typename VArg>
class Map : public CObject {
    struct Node {
        Node* prev;
        Node* next;
        Node* sameBucket;
        std::size_t hash;
        K key;
        V value;
    };

  public:
    // The block size is accepted for compatibility; entries are allocated one by one.
    explicit Map(INT_PTR blockSize = 10) { (void)blockSize; }
    ~Map() override { RemoveAll(); }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(count_); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return count_ == 0 ? TRUE : FALSE; }

    // TRUE and the value when `key` is present; FALSE and `value` untouched otherwise.
    BOOL Lookup(KArg key, V& value) const {
        const Node* n = Find(key, KeyHash(key));
        if (n == nullptr)
            return FALSE;
        value = n->value;
        return TRUE;
    }

    // The value slot of `key`, added with a default value (null, empty) when absent.
    V& operator[](KArg key) {
        const std::size_t hash = KeyHash(key);
        if (Node* found = Find(key, hash))
            return found->value;
        if (count_ >= buckets_.size())
            Grow();
        Node* n = new Node{tail_, nullptr, nullptr, hash, K(key), V()};
        if (tail_) {
            tail_->next = n;
        } else {
            head_ = n;
        }
        tail_ = n;
        Node*& bucket = buckets_[hash & (buckets_.size() - 1)];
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
        const std::size_t hash = KeyHash(key);
        for (Node** link = &buckets_[hash & (buckets_.size() - 1)]; *link != nullptr;
             link = &(*link)->sameBucket) {
            Node* n = *link;
            if (n->hash == hash && KeyEquals(n->key, key)) {
                *link = n->sameBucket;
                Unlink(n);
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll() {
        while (head_)
            Unlink(head_);
        buckets_.clear();
    }

    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(head_); }

    void GetNextAssoc(POSITION& pos, K& key, V& value) const {
        Node* n = reinterpret_cast<Node*>(pos);
        key = n->key;
        value = n->value;
        pos = reinterpret_cast<POSITION>(n->next);
    }

  private:
    Node* Find(KArg key, std::size_t hash) const {
        if (count_ == 0)
            return nullptr;
        for (Node* n = buckets_[hash & (buckets_.size() - 1)]; n != nullptr; n = n->sameBucket) {
            if (n->hash == hash && KeyEquals(n->key, key))
                return n;
        }
        return nullptr;
    }

    // Doubles the buckets (16 at first) and puts every entry in its new bucket.
    void Grow() {
        std::vector<Node*> grown(buckets_.empty() ? 16 : buckets_.size() * 2, nullptr);
        for (Node* n = head_; n != nullptr; n = n->next) {
            Node*& bucket = grown[n->hash & (grown.size() - 1)];
            n->sameBucket = bucket;
            bucket = n;
        }
        buckets_.swap(grown);
    }

    // Takes `n` out of the insertion order and destroys it; its bucket no longer holds it.
    void Unlink(Node* n) {
        if (n->prev) {
            n->prev->next = n->next;
        } else {
            head_ = n->next;
        }
        if (n->next) {
            n->next->prev = n->prev;
        } else {
            tail_ = n->prev;
        }
        --count_;
        delete n;
    }

    std::vector<Node*> buckets_;  // a power of two in size, or empty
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
