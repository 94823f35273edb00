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

#include <unordered_map>

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/afx/position.h"
#include "platform/win32/windef.h"

namespace afx_detail {

template <typename K, typename KArg, typename V, typename VArg>
class Map : public CObject {
    struct Node {
        Node* prev;
        Node* next;
        K key;
        V value;
    };

  public:
    // The block size is accepted for compatibility; entries are allocated one by one.
    explicit Map(INT_PTR blockSize = 10) { (void)blockSize; }
    ~Map() override { RemoveAll(); }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(index_.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return index_.empty() ? TRUE : FALSE; }

    // TRUE and the value when `key` is present; FALSE and `value` untouched otherwise.
    BOOL Lookup(KArg key, V& value) const {
        auto it = index_.find(K(key));
        if (it == index_.end())
            return FALSE;
        value = it->second->value;
        return TRUE;
    }

    // The value slot of `key`, added with a default value (null, empty) when absent.
    V& operator[](KArg key) {
        K k(key);
        auto it = index_.find(k);
        if (it != index_.end())
            return it->second->value;
        Node* n = new Node{tail_, nullptr, k, V()};
        if (tail_) {
            tail_->next = n;
        } else {
            head_ = n;
        }
        tail_ = n;
        index_.emplace(std::move(k), n);
        return n->value;
    }

    void SetAt(KArg key, VArg value) { (*this)[key] = value; }

    // TRUE when the key was present.
    BOOL RemoveKey(KArg key) {
        auto it = index_.find(K(key));
        if (it == index_.end())
            return FALSE;
        Node* n = it->second;
        index_.erase(it);
        Unlink(n);
        return TRUE;
    }

    void RemoveAll() {
        index_.clear();
        while (head_)
            Unlink(head_);
    }

    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(head_); }

    void GetNextAssoc(POSITION& pos, K& key, V& value) const {
        Node* n = reinterpret_cast<Node*>(pos);
        key = n->key;
        value = n->value;
        pos = reinterpret_cast<POSITION>(n->next);
    }

  private:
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
        delete n;
    }

    std::unordered_map<K, Node*> index_;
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
