#include "snmplib/query/row_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "snmplib/query/mib_row.h"
#include "snmplib/query/snmp_variable.h"

namespace {

// Counts the objects alive, so that a test sees every one ended exactly once.
struct Counted : CObject {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

struct alignas(32) Wide {
    char bytes[40];
};

TEST(RowStore, ObjectsOfManyBlocksKeepTheirPlaceAlignmentAndValues) {
    RowStore store;
    std::vector<SnmpVariable*> variables;
    std::vector<Wide*> wides;
    // Enough for every block size, the largest several times over.
    for (int n = 0; n < 5000; ++n) {
        SnmpVariable* variable = store.Make<SnmpVariable>();
        variable->SetAll(CString("value ") + MibKey(n), MibKey(n), n % 7, CString());
        variables.push_back(variable);
        wides.push_back(store.Make<Wide>());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides.back()) % 32, 0u);
    }
    // One object larger than the block the store would take next.
    struct Big {
        char bytes[200 * 1024];
    };
    Big* large = store.Make<Big>();
    large->bytes[sizeof large->bytes - 1] = 'x';
    for (int n = 0; n < 5000; ++n) {
        ASSERT_TRUE(store.Holds(variables[n]));
        EXPECT_EQ(variables[n]->OidText(), MibKey(n));
        EXPECT_EQ(variables[n]->ValueText(), CString("value ") + MibKey(n));
        EXPECT_EQ(variables[n]->GetKind(), n % 7);
    }
    EXPECT_TRUE(store.Holds(large));
    EXPECT_TRUE(store.Holds(&large->bytes[sizeof large->bytes - 1]));
    // Asked out of the order they were made, from block to block and back.
    for (int n = 0; n < 2500; ++n) {
        ASSERT_TRUE(store.Holds(variables[4999 - n]));
        ASSERT_TRUE(store.Holds(variables[n]));
        ASSERT_FALSE(store.Holds(&n));
    }
    for (SnmpVariable* variable : variables) {
        store.End(variable);
    }
}

TEST(RowStore, EndsWhatItMadeAndDeletesWhatItDidNot) {
    int alive = 0;
    RowStore store;
    MibRow* row = store.Make<MibRow>();
    ASSERT_EQ(row->AddCell("1.3.6.1.1", store.Make<Counted>(&alive)), 1);
    // A cell put into the row from outside is a heap object, and is deleted.
    CObject* outside = new Counted(&alive);
    EXPECT_FALSE(store.Holds(outside));
    ASSERT_EQ(row->AddCell("1.3.6.1.2", outside), 2);
    // Only addresses inside the store count as its own.
    int onTheStack = 0;
    EXPECT_FALSE(store.Holds(&onTheStack));
    EXPECT_EQ(alive, 2);

    row->DeleteCells(&store);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(row->GetCellCount(), 0);
    store.End(row);

    // Through a base pointer the object's own destructor runs.
    CObject* base = store.Make<Counted>(&alive);
    EXPECT_EQ(alive, 1);
    store.End(base);
    EXPECT_EQ(alive, 0);
    store.End(static_cast<CObject*>(nullptr));
}

}  // namespace
