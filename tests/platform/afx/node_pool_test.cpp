// The block storage behind the lists and maps: nodes handed out and taken back across
// block boundaries, reuse before growth, every node's destructor run, a throwing
// constructor leaving the pool as it was, and the collections' behaviour at block edges.
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/afx/afx.h"
#include "platform/afx/node_pool.h"

namespace {

// Counts live instances; made from a negative number, its constructor throws.
struct Tracked {
    static int alive;
    int value;
    Tracked(int v) : value(v) {  // NOLINT: built in place from the pool's arguments
        if (v < 0)
            throw std::runtime_error("refused");
        ++alive;
    }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

struct Node {
    Tracked item;
    std::string text;  // a member with a heap block of its own, for the sanitizers
};

TEST(NodePoolTest, HandsOutDistinctNodesAcrossBlocksAndReusesFreedOnes) {
    struct Case {
        const char* name;
        std::ptrdiff_t blockSize;
    };
    const Case cases[] = {{"one per block", 1},
                          {"three per block", 3},
                          {"zero taken as one", 0},
                          {"negative taken as one", -5},
                          {"larger than used", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            afx_detail::NodePool<Node> pool(c.blockSize);
            EXPECT_GE(pool.BlockSize(), 1);
            std::vector<Node*> nodes;
            for (int i = 0; i < 10; ++i)
                nodes.push_back(pool.Make(i, std::string(40, 'a' + i)));
            EXPECT_EQ(Tracked::alive, 10);
            EXPECT_EQ(std::set<Node*>(nodes.begin(), nodes.end()).size(), 10u);
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(nodes[i]->item.value, i);
                EXPECT_EQ(nodes[i]->text, std::string(40, 'a' + i));
            }
            // A freed node is the next one handed out, before any new block.
            Node* freed = nodes[4];
            pool.Destroy(freed);
            EXPECT_EQ(Tracked::alive, 9);
            Node* again = pool.Make(99, std::string("x"));
            EXPECT_EQ(again, freed);
            EXPECT_EQ(again->item.value, 99);
            for (Node* n : nodes)
                pool.Destroy(n);
            EXPECT_EQ(Tracked::alive, 0);
            pool.ReleaseAll();
            // After a release the pool starts over with fresh blocks.
            Node* fresh = pool.Make(7, std::string());
            EXPECT_EQ(fresh->item.value, 7);
            pool.Destroy(fresh);
        }
        EXPECT_EQ(Tracked::alive, 0);
    }
}

TEST(NodePoolTest, AThrowingConstructorGivesTheSlotBack) {
    afx_detail::NodePool<Node> pool(2);
    Node* first = pool.Make(1, std::string("a"));
    EXPECT_THROW(pool.Make(-2, std::string("b")), std::runtime_error);
    EXPECT_EQ(Tracked::alive, 1);
    // The slot the failed node would have used is the next one handed out: the block of
    // two still serves a second node without growing.
    Node* second = pool.Make(3, std::string("c"));
    EXPECT_NE(second, first);
    EXPECT_EQ(
        reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first),
        static_cast<std::ptrdiff_t>(sizeof(Node) > sizeof(void*) ? sizeof(Node) : sizeof(void*)));
    pool.Destroy(first);
    pool.Destroy(second);
    EXPECT_EQ(Tracked::alive, 0);
}

// The collections over the pool: positions stay valid while blocks are added and nodes
// are removed and reused, and a collection emptied and refilled behaves as new.
TEST(NodePoolTest, ListPositionsSurviveBlockGrowthAndReuse) {
    for (INT_PTR blockSize : {1, 2, 10}) {
        SCOPED_TRACE(blockSize);
        CStringList list(blockSize);
        std::vector<POSITION> positions;
        for (int i = 0; i < 25; ++i)
            positions.push_back(list.AddTail(CString(std::string(20, 'a' + i % 26))));
        // Remove every other element, then add as many again: the freed nodes come back.
        for (int i = 0; i < 25; i += 2)
            list.RemoveAt(positions[i]);
        for (int i = 0; i < 13; ++i)
            list.AddHead(CString("new"));
        EXPECT_EQ(list.GetCount(), 25);
        for (int i = 1; i < 25; i += 2)
            EXPECT_EQ(std::string(list.GetAt(positions[i])), std::string(20, 'a' + i % 26));
        // Emptied element by element, the list gives its blocks back and starts again.
        while (!list.IsEmpty())
            list.RemoveHead();
        EXPECT_EQ(list.GetHeadPosition(), nullptr);
        list.AddTail("again");
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_STREQ(list.GetHead(), "again");
    }
}

// Fills a map past its 16 inline buckets (so they grow twice), removes every third entry,
// walks the rest, and empties it, after which it works as a new one.
template <typename MapType>
void FillThinAndEmpty(MapType& map) {
    for (int i = 0; i < 70; ++i)
        map[CString(std::to_string(i).c_str())] = CString(std::string(30, 'k').c_str());
    EXPECT_EQ(map.GetCount(), 70);
    for (int i = 0; i < 70; i += 3)
        EXPECT_TRUE(map.RemoveKey(std::to_string(i).c_str()));
    for (int i = 0; i < 70; ++i) {
        CString value;
        EXPECT_EQ(map.Lookup(std::to_string(i).c_str(), value) == TRUE, i % 3 != 0) << i;
        const CString* peeked = map.LookupPtr(std::to_string(i).c_str());
        EXPECT_EQ(peeked != nullptr, i % 3 != 0) << i;
    }
    // The walk still visits the survivors in the order they were added.
    POSITION pos = map.GetStartPosition();
    CString key;
    CString value;
    int expected = 1;
    while (pos) {
        map.GetNextAssoc(pos, key, value);
        EXPECT_EQ(std::string(key), std::to_string(expected));
        expected += expected % 3 == 1 ? 1 : 2;
    }
    for (int i = 0; i < 70; ++i)
        map.RemoveKey(std::to_string(i).c_str());
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map["x"] = "y";
    CString y;
    EXPECT_TRUE(map.Lookup("x", y));
    EXPECT_STREQ(y, "y");
}

TEST(NodePoolTest, MapsKeepEntriesAcrossBlocksBucketGrowthAndEmptying) {
    for (INT_PTR blockSize : {1, 7, 10}) {
        SCOPED_TRACE(blockSize);
        CMapStringToString map(blockSize);
        FillThinAndEmpty(map);
        // A map holding its first entries itself behaves the same, twice over (its
        // entries go back to its own storage when it empties).
        MapWithInlineEntries<CMapStringToString, 3> inlined(blockSize);
        FillThinAndEmpty(inlined);
        inlined.RemoveAll();
        FillThinAndEmpty(inlined);
    }
}

// Lent slots are handed out before any block, first one first, and again after the pool
// returned its blocks; a freed lent slot is reused like any other.
TEST(NodePoolTest, LentSlotsAreUsedBeforeAnyBlockAndKeptByThePool) {
    alignas(afx_detail::NodePool<Node>::kSlotAlign) unsigned char
        storage[3 * afx_detail::NodePool<Node>::kSlotSize];
    const auto lent = [&](const Node* n) {
        const auto* at = reinterpret_cast<const unsigned char*>(n);
        return at >= storage && at < storage + sizeof storage;
    };
    afx_detail::NodePool<Node> pool(2);
    pool.Lend(storage, 3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<Node*> nodes;
        for (int i = 0; i < 6; ++i)
            nodes.push_back(pool.Make(i, std::string(40, 'a' + i)));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(lent(nodes[i]), i < 3) << i;
            EXPECT_EQ(nodes[i]->text, std::string(40, 'a' + i));
        }
        EXPECT_EQ(reinterpret_cast<unsigned char*>(nodes[0]), storage);
        pool.Destroy(nodes[1]);
        Node* again = pool.Make(9, std::string("again"));
        EXPECT_EQ(again, nodes[1]);
        nodes[1] = again;
        for (Node* node : nodes)
            pool.Destroy(node);
        pool.ReleaseAll();
        EXPECT_EQ(Tracked::alive, 0);
    }
}

}  // namespace
