/*
 * Runs the string, object and pointer lists and the word-keyed and string-keyed maps through
 * adding, searching, walking and removing. The walks share one pattern: a POSITION starts at one
 * end or at GetStartPosition, the step call hands out the current entry and moves the cursor on,
 * and a null cursor ends the loop. Two tests remove entries in mid-walk, which works because the
 * cursor has left the entry by then. Object and pointer collections hold bare addresses, so the
 * items belong to the tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/afx/afx.h"

namespace {

// The CObject base lets its address go into the object collections; the tests cast a stored
// pointer back to Item to read value.
class Item : public CObject {
  public:
    explicit Item(int v) : value(v) {}
    int value;
};

// GetNext returns the element at pos and moves pos by reference, to null past the tail, so the
// loop needs no step of its own and an empty list gives an empty vector.
std::vector<std::string> Forward(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        out.push_back(static_cast<const char*>(list.GetNext(pos)));
    }
    return out;
}

// Walks from the tail with GetPrev, so a list whose order is right in one direction alone gives a
// mismatch against Forward.
std::vector<std::string> Backward(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetTailPosition(); pos;) {
        out.push_back(static_cast<const char*>(list.GetPrev(pos)));
    }
    return out;
}

using Names = std::vector<std::string>;

TEST(ListTest, KeepsInsertionOrderBothWays) {
    CStringList list(10);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("b");
    list.AddTail(CString("c"));
    list.AddHead("a");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Forward(list), (Names{"a", "b", "c"}));
    EXPECT_EQ(Backward(list), (Names{"c", "b", "a"}));
    EXPECT_EQ(list.GetHead(), "a");
    EXPECT_EQ(list.GetTail(), "c");
}

TEST(ListTest, RemovingDuringAWalkKeepsTheCursorValid) {
    CStringList list;
    for (const char* s : {"keep1", "drop1", "drop2", "keep2", "drop3"}) {
        list.AddTail(s);
    }
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // Keeps the position before GetNext moves pos: when drop1 is removed pos is already on
        // drop2, and when drop3 is removed pos is already null.
        POSITION cur = pos;
        if (list.GetNext(pos).Left(4) == "drop") {
            list.RemoveAt(cur);
        }
    }
    EXPECT_EQ(Forward(list), (Names{"keep1", "keep2"}));
    EXPECT_EQ(Backward(list), (Names{"keep2", "keep1"}));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(ListTest, HeadTailRemovalFindAndIndex) {
    CStringList list;
    for (const char* s : {"a", "b", "c", "b"}) {
        list.AddTail(s);
    }
    POSITION first = list.Find("b");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.GetAt(first), "b");
    // The search begins after the given position, so it passes over the match at index 1 and finds
    // the one at index 3.
    POSITION second = list.Find("b", first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(list.Find("b", second), nullptr);
    EXPECT_EQ(list.Find("z"), nullptr);
    // Indexes count from 0, so with four elements the last is 3, and both 4 and -1 give null.
    EXPECT_EQ(list.FindIndex(2), list.Find("c"));
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // second is the tail, so this "d" is what RemoveTail returns below, while the "b" at index 1
    // stays.
    list.SetAt(second, "d");
    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.RemoveTail(), "d");
    EXPECT_EQ(Forward(list), (Names{"b", "c"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    list.AddTail("again");
    EXPECT_EQ(Forward(list), (Names{"again"}));
}

TEST(ListTest, PointerListsDoNotOwnTheirElements) {
    Item one(1);
    Item two(2);
    {
        // The inner block ends the list's life while both items still exist. They are stack
        // objects, so a delete from the list would be an invalid free.
        CObList list(10);
        list.AddTail(&one);
        list.AddTail(&two);
        EXPECT_EQ(static_cast<Item*>(list.GetHead())->value, 1);
        EXPECT_EQ(list.Find(&two), list.GetTailPosition());
    }  // destroying the list must leave the items alone (ASan would report otherwise)
    EXPECT_EQ(two.value, 2);

    CPtrList ptrs;
    int x = 7;
    POSITION pos = ptrs.AddTail(&x);
    // Null is a legal element: inserted before the sole node it becomes the head, so the null from
    // GetHead is a stored value and not a sign of an empty list.
    ptrs.InsertBefore(pos, nullptr);
    EXPECT_EQ(ptrs.GetHead(), nullptr);
    EXPECT_EQ(*static_cast<int*>(ptrs.GetTail()), 7);
}

TEST(MapTest, StringKeysMatchExactly) {
    CMapStringToString map(10);
    map.SetAt("Key", "one");
    // Differs from "Key" in case alone, so it makes a second entry instead of replacing the first.
    map["key"] = "two";
    EXPECT_EQ(map.GetCount(), 2);
    CString value;
    EXPECT_TRUE(map.Lookup("Key", value));
    EXPECT_EQ(value, "one");
    EXPECT_TRUE(map.Lookup("key", value));
    EXPECT_EQ(value, "two");
    // A marker that shows a failed Lookup leaves its output argument as it was.
    value = "untouched";
    EXPECT_FALSE(map.Lookup("KEY", value));
    EXPECT_FALSE(map.Lookup("Key ", value));
    EXPECT_EQ(value, "untouched");
    map.SetAt("Key", "three");  // replaces
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.Lookup("Key", value));
    EXPECT_EQ(value, "three");
    EXPECT_TRUE(map.RemoveKey("key"));
    EXPECT_FALSE(map.RemoveKey("key"));
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(MapTest, WalkVisitsEachEntryOnceAndAllowsRemovingTheCurrentOne) {
    CMapWordToOb map(10);
    Item items[] = {Item(10), Item(20), Item(30), Item(40)};
    for (WORD k = 0; k < 4; ++k) {
        map.SetAt(static_cast<WORD>(k + 1), &items[k]);
    }
    int sum = 0;
    int visited = 0;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        WORD key;
        CObject* obj;
        map.GetNextAssoc(pos, key, obj);
        sum += static_cast<Item*>(obj)->value;
        ++visited;
        // Keys 2 and 4 go after their values were added, so the sum is still 10 + 20 + 30 + 40 =
        // 100 while keys 1 and 3 remain.
        if (key % 2 == 0) {
            map.RemoveKey(key);
        }
    }
    EXPECT_EQ(visited, 4);
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(map.GetCount(), 2);
    CObject* obj = nullptr;
    EXPECT_TRUE(map.Lookup(3, obj));
    EXPECT_EQ(obj, &items[2]);
    EXPECT_FALSE(map.Lookup(2, obj));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(items[3].value, 40);  // the map never deleted what it pointed to
}

TEST(MapTest, OperatorBracketAddsADefault) {
    CMapStringToPtr ptrs;
    // Reading through the bracket is enough to insert: the key gets a null pointer and the count
    // goes from 0 to 1.
    EXPECT_EQ(ptrs["missing"], nullptr);
    EXPECT_EQ(ptrs.GetCount(), 1);
    int x = 1;
    ptrs["x"] = &x;
    void* p = nullptr;
    EXPECT_TRUE(ptrs.Lookup("x", p));
    EXPECT_EQ(p, &x);

    CMapStringToOb obs;
    Item item(5);
    obs.SetAt("item", &item);
    CObject* found = nullptr;
    EXPECT_TRUE(obs.Lookup("item", found));
    EXPECT_EQ(static_cast<Item*>(found)->value, 5);
}

TEST(MapTest, ManyEntriesStayFoundThroughGrowthRemovalAndReuse) {
    // Word keys that are multiples of 16 share their low bits, so many share a bucket.
    CMapWordToOb words;
    Item item(1);
    // The largest key, 1999 * 16 = 31984, fits a 16-bit WORD, so no key wraps onto another.
    for (WORD k = 0; k < 2000; ++k) {
        words.SetAt(static_cast<WORD>(k * 16), &item);
    }
    CMapStringToString texts;
    for (int i = 0; i < 2000; ++i) {
        texts.SetAt(CString(std::to_string(i).c_str()), CString(std::to_string(i * 2).c_str()));
    }
    // Takes out 0, 3, 6 and so on up to 1998, which is 667 keys, and leaves 1333 with gaps all
    // along the insertion order.
    for (int i = 0; i < 2000; i += 3) {
        EXPECT_TRUE(words.RemoveKey(static_cast<WORD>(i * 16)));
        EXPECT_TRUE(texts.RemoveKey(std::to_string(i).c_str()));
    }
    EXPECT_EQ(words.GetCount(), 2000 - 667);
    EXPECT_EQ(texts.GetCount(), 2000 - 667);
    for (int i = 0; i < 2000; ++i) {
        CObject* found = nullptr;
        CString value;
        const bool kept = i % 3 != 0;
        EXPECT_EQ(words.Lookup(static_cast<WORD>(i * 16), found) != FALSE, kept) << i;
        ASSERT_EQ(texts.Lookup(std::to_string(i).c_str(), value) != FALSE, kept) << i;
        if (kept) {
            EXPECT_EQ(value, std::to_string(i * 2).c_str());
        }
    }
    // A key added again goes to the end of the walk; the others keep their order.
    texts.SetAt("0", "again");
    Names walked;
    for (POSITION pos = texts.GetStartPosition(); pos;) {
        CString key;
        CString value;
        texts.GetNextAssoc(pos, key, value);
        walked.push_back(static_cast<const char*>(key));
    }
    // The 1333 survivors plus "0" added back. Keys 0 and 3 were removed, so the walk opens with 1,
    // 2, 4.
    ASSERT_EQ(walked.size(), 1334u);
    EXPECT_EQ(walked[0], "1");
    EXPECT_EQ(walked[1], "2");
    EXPECT_EQ(walked[2], "4");
    EXPECT_EQ(walked.back(), "0");
    texts.RemoveAll();
    EXPECT_TRUE(texts.IsEmpty());
    CString value;
    EXPECT_FALSE(texts.Lookup("1", value));
    texts.SetAt("1", "after");  // usable after emptying
    EXPECT_TRUE(texts.Lookup("1", value));
    EXPECT_EQ(value, "after");
}

}  // namespace
