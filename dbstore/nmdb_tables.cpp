/*
 * Turns the key and sort numbers of each table class into a query plan: the columns that select
 * rows and the text that orders them. Each class owns one record buffer and passes its address,
 * with the table's definition, to BindTable in its constructor and again in SetUpPartition.
 * SetUpSetReadBy fills the plan that SelectSql builds a statement from, or refuses with a status.
 * The accepted numbers differ between tables, so a key number means nothing without its class.
 */
#include "dbstore/nmdb_tables.h"

#include "dbstore/nmdb_schema.h"

namespace {

// Column indices into each table's description (nmdb_schema.cpp).
enum ApplicationColumn { kApplId = 0, kApplGroupId = 1, kApplTag = 5 };
// The values are positions in a table's column list, so a column moved there must be moved here
// too, or a key selects by the wrong column.
enum GroupColumn { kGroupId = 0, kGroupTag = 1 };
enum TypeColumn { kTypeGroupId = 0, kTypeType = 1, kTypeSubType = 2 };
enum ObjectColumn { kObjectGroupId = 0, kObjectOid = 1 };

}  // namespace

CNmDb2Application::CNmDb2Application() {
    BindTable(&dbstore::ApplicationTable(), &buffer_);
}

// Repeats the constructor's binding with the same definition and buffer, and has no failure status
// of its own.
LONG CNmDb2Application::SetUpPartition() {
    BindTable(&dbstore::ApplicationTable(), &buffer_);
    return NMDB_OK;
}

// The key is checked before the sort, so when both are undefined the caller gets NMDB_BAD_KEY.
// After NMDB_BAD_SORT the plan already holds the key columns but no new order; it is complete only
// with NMDB_OK.
LONG CNmDb2Application::SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) {
    switch (key) {
        case 0:
            plan->keyColumns = {};
            break;
        case 1:
            plan->keyColumns = {kApplId};
            break;
        case 2:
            plan->keyColumns = {kApplGroupId};
            break;
        case 4:
            plan->keyColumns = {kApplTag};
            break;
        default:
            return NMDB_BAD_KEY;
    }
    switch (sort) {
        case 0:
            plan->orderBy = "applId";
            break;
        case 1:
            // Applications can share a group, so applId settles the ties: (group 2, id 5), (group
            // 1, id 9), (group 2, id 3) come out as ids 9, 3, 5.
            plan->orderBy = "applGroupId, applId";
            break;
        case 2:
            plan->orderBy = "flags, applId";
            break;
        default:
            return NMDB_BAD_SORT;
    }
    return NMDB_OK;
}

CNmDb2ApplicationGroup::CNmDb2ApplicationGroup() {
    BindTable(&dbstore::ApplicationGroupTable(), &buffer_);
}

LONG CNmDb2ApplicationGroup::SetUpPartition() {
    BindTable(&dbstore::ApplicationGroupTable(), &buffer_);
    return NMDB_OK;
}

LONG CNmDb2ApplicationGroup::SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) {
    switch (key) {
        case 0:
            plan->keyColumns = {};
            break;
        case 1:
            plan->keyColumns = {kGroupId};
            break;
        case 2:
            plan->keyColumns = {kGroupTag};
            break;
        default:
            return NMDB_BAD_KEY;
    }
    switch (sort) {
        case 0:
            plan->orderBy = "applGroupId";
            break;
        case 1:
            plan->orderBy = "applGroupTag, applGroupId";
            break;
        default:
            return NMDB_BAD_SORT;
    }
    return NMDB_OK;
}

CNmDb2ApplicationType::CNmDb2ApplicationType() {
    BindTable(&dbstore::ApplicationTypeTable(), &buffer_);
}

LONG CNmDb2ApplicationType::SetUpPartition() {
    BindTable(&dbstore::ApplicationTypeTable(), &buffer_);
    return NMDB_OK;
}

LONG CNmDb2ApplicationType::SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) {
    switch (key) {
        case 0:
            plan->keyColumns = {};
            break;
        case 1:
            plan->keyColumns = {kTypeGroupId};
            break;
        case 4:
            // List order is parameter order: type takes ?1, subType ?2, and the row limit follows
            // as ?3.
            plan->keyColumns = {kTypeType, kTypeSubType};
            break;
        default:
            return NMDB_BAD_KEY;
    }
    // The group-type table has one order: its three sort names all mean 0.
    if (sort != 0) {
        return NMDB_BAD_SORT;
    }
    // Should rows agree in all three columns, rowid still gives them a fixed order.
    plan->orderBy = "applGroupId, type, subType, rowid";
    return NMDB_OK;
}

CNmDb2ApplicationObject::CNmDb2ApplicationObject() {
    BindTable(&dbstore::ApplicationObjectTable(), &buffer_);
}

LONG CNmDb2ApplicationObject::SetUpPartition() {
    BindTable(&dbstore::ApplicationObjectTable(), &buffer_);
    return NMDB_OK;
}

LONG CNmDb2ApplicationObject::SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) {
    switch (key) {
        case 0:
            plan->keyColumns = {};
            break;
        case 1:
            plan->keyColumns = {kObjectGroupId};
            break;
        case 2:
            plan->keyColumns = {kObjectOid};
            break;
        case 3:
            plan->keyColumns = {kObjectGroupId, kObjectOid};
            break;
        default:
            return NMDB_BAD_KEY;
    }
    switch (sort) {
        case 0:
            plan->orderBy = "applGroupId, oId, rowid";
            break;
        case 1:
            plan->orderBy = "oId, applGroupId, rowid";
            break;
        default:
            return NMDB_BAD_SORT;
    }
    return NMDB_OK;
}

CNmDb2NObjSubType::CNmDb2NObjSubType() {
    BindTable(&dbstore::NObjSubTypeTable(), &buffer_);
}

CNmDbHndl* CNmDb2NObjSubType::SetReadBy(int key, int sort) {
    return CNmDb2Obj::SetReadBy(key, sort, 0xFFFFFFFF);
}

LONG CNmDb2NObjSubType::SetUpPartition() {
    BindTable(&dbstore::NObjSubTypeTable(), &buffer_);
    return NMDB_OK;
}

LONG CNmDb2NObjSubType::SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) {
    // Unlike in the other four tables, key 0 is refused here and key 1 selects every row, so
    // callers cannot carry their all-rows number over.
    if (key != 1) {
        return NMDB_BAD_KEY;
    }
    plan->keyColumns = {};
    switch (sort) {
        case 0:
            plan->orderBy = "type, subType, rowid";
            break;
        case 1:
            plan->orderBy = "subType, type, rowid";
            break;
        default:
            return NMDB_BAD_SORT;
    }
    return NMDB_OK;
}
