// Doubly linked lists with POSITION cursors: CObList (CObject*), CPtrList (void*) and
// CStringList (CString).
//
// Lists keep insertion order. A POSITION stays valid until the element it names is
// removed; removing other elements does not disturb it, so the usual
//   POSITION pos = list.GetHeadPosition();
//   while (pos) { POSITION cur = pos; T v = list.GetNext(pos); if (...) list.RemoveAt(cur); }
// is safe. The lists of pointers do not own what they point to. Nodes are taken from the
// heap in blocks of the constructor's block size (node_pool.h) and returned when the list
// becomes empty.
//
// REQUIRES: GetHead/GetTail/RemoveHead/RemoveTail on a non-empty list; GetNext/GetPrev/
// GetAt/SetAt/RemoveAt with a valid non-null POSITION of this list. Not thread-safe.
#pragma once

#include <cstddef>

#include "platform/afx/cstring.h"
#include "platform/afx/node_pool.h"
#include "platform/afx/object.h"
#include "platform/afx/position.h"
#include "platform/win32/windef.h"

namespace afx_detail {

template <typename T, typename Arg>
class List : public CObject {
    struct Node {
        Node* prev;
        Node* next;
        T value;
    };

    static Node* N(POSITION pos) { return reinterpret_cast<Node*>(pos); }
    static POSITION P(Node* node) { return reinterpret_cast<POSITION>(node); }

  public:
    // Nodes come from the heap `blockSize` at a time (at least one).
    explicit List(INT_PTR blockSize = 10) : pool_(blockSize) {}
    ~List() override { RemoveAll(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0 ? TRUE : FALSE; }

    T& GetHead() { return head_->value; }
    const T& GetHead() const { return head_->value; }
    T& GetTail() { return tail_->value; }
    const T& GetTail() const { return tail_->value; }

    POSITION AddHead(Arg value) { return InsertBefore(P(head_), value); }
    POSITION AddTail(Arg value) { return InsertAfter(P(tail_), value); }
    void AddHead(const List& other) {
        for (Node* n = other.tail_; n; n = n->prev)
            AddHead(n->value);
    }
    void AddTail(const List& other) {
        for (Node* n = other.head_; n; n = n->next)
            AddTail(n->value);
    }

    T RemoveHead() {
        T value = head_->value;
        Unlink(head_);
        return value;
    }
    T RemoveTail() {
        T value = tail_->value;
        Unlink(tail_);
        return value;
    }
    void RemoveAll() {
        pool_.DestroyChain(head_);
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    POSITION GetHeadPosition() const { return P(head_); }
    POSITION GetTailPosition() const { return P(tail_); }

    // Returns the element at `pos` and moves `pos` to the next one (null after the last).
    T& GetNext(POSITION& pos) {
        Node* n = N(pos);
        pos = P(n->next);
        return n->value;
    }
    const T& GetNext(POSITION& pos) const {
        Node* n = N(pos);
        pos = P(n->next);
        return n->value;
    }
    T& GetPrev(POSITION& pos) {
        Node* n = N(pos);
        pos = P(n->prev);
        return n->value;
    }
    const T& GetPrev(POSITION& pos) const {
        Node* n = N(pos);
        pos = P(n->prev);
        return n->value;
    }

    T& GetAt(POSITION pos) { return N(pos)->value; }
    const T& GetAt(POSITION pos) const { return N(pos)->value; }
    void SetAt(POSITION pos, Arg value) { N(pos)->value = value; }
    void RemoveAt(POSITION pos) { Unlink(N(pos)); }

    // Inserts before/after `pos`; a null `pos` inserts at the head/tail.
    POSITION InsertBefore(POSITION pos, Arg value) {
        Node* at = N(pos);
        Node* n = pool_.Make(nullptr, nullptr, value);
        if (!at)
            at = head_;
        if (!at) {
            head_ = tail_ = n;
        } else {
            n->next = at;
            n->prev = at->prev;
            if (at->prev) {
                at->prev->next = n;
            } else {
                head_ = n;
            }
            at->prev = n;
        }
        ++count_;
        return P(n);
    }
    POSITION InsertAfter(POSITION pos, Arg value) {
        Node* at = N(pos);
        Node* n = pool_.Make(nullptr, nullptr, value);
        if (!at)
            at = tail_;
        if (!at) {
            head_ = tail_ = n;
        } else {
            n->prev = at;
            n->next = at->next;
            if (at->next) {
                at->next->prev = n;
            } else {
                tail_ = n;
            }
            at->next = n;
        }
        ++count_;
        return P(n);
    }

    // The first element equal to `value` after `startAfter` (from the head when null),
    // or null.
    POSITION Find(Arg value, POSITION startAfter = nullptr) const {
        Node* n = startAfter ? N(startAfter)->next : head_;
        for (; n; n = n->next) {
            if (n->value == value)
                return P(n);
        }
        return nullptr;
    }

    // The position of the zero-based `index`-th element, or null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        Node* n = head_;
        while (index-- > 0)
            n = n->next;
        return P(n);
    }

  private:
    void Unlink(Node* n) {
        UnlinkFromChain(n, head_, tail_);
        --count_;
        pool_.Destroy(n);
        if (count_ == 0)
            pool_.ReleaseAll();
    }

    NodePool<Node> pool_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

}  // namespace afx_detail

class CObList : public afx_detail::List<CObject*, CObject*> {
  public:
    explicit CObList(INT_PTR blockSize = 10) : List(blockSize) {}
};

class CPtrList : public afx_detail::List<void*, void*> {
  public:
    explicit CPtrList(INT_PTR blockSize = 10) : List(blockSize) {}
};

// Holds copies of the texts.
class CStringList : public afx_detail::List<CString, const char*> {
  public:
    explicit CStringList(INT_PTR blockSize = 10) : List(blockSize) {}
};
