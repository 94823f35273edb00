// The five console tables.
//
// Key numbers (fields of the buffer that select rows) and sort orders per table:
//
//   table              key 0      key 1        key 2          key 3              key 4
//   application        all rows   applId       applGroupId    -                  applTag
//   application group  all rows   applGroupId  applGroupTag   -                  -
//   group type         all rows   applGroupId  -              -                  type+subType
//   group object       all rows   applGroupId  oId            applGroupId+oId    -
//   object subtype     -          all rows     -              -                  -
//
//   application        sort 0 by applId, 1 by applGroupId, 2 by flags
//   application group  sort 0 by applGroupId, 1 by applGroupTag
//   group type         sort 0 by applGroupId, type, subType
//   group object       sort 0 by applGroupId, 1 by oId
//   object subtype     sort 0 by type, 1 by subType
//
// Rows that tie on the sort columns come in the order of the remaining columns listed
// above and then in the order they were added. An undefined key number gives NMDB_BAD_KEY,
// an undefined sort order NMDB_BAD_SORT.
#pragma once

#include "dbstore/nmdb_buffers.h"
#include "dbstore/nmdb_obj.h"

// Applications; ids are assigned by AddNext.
class ZENT_EXPORT CNmDb2Application : public CNmDb2Obj {
  public:
    CNmDb2Application();

  protected:
    LONG SetUpPartition() override;
    LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) override;

  private:
    SNmDbApplicationMain buffer_{};
};

// Application groups; ids are assigned by AddNext.
class ZENT_EXPORT CNmDb2ApplicationGroup : public CNmDb2Obj {
  public:
    CNmDb2ApplicationGroup();

  protected:
    LONG SetUpPartition() override;
    LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) override;

  private:
    SNmDbApplicationGroupMain buffer_{};
};

// Group types: (group, type, subtype) rows without an id of their own.
class ZENT_EXPORT CNmDb2ApplicationType : public CNmDb2ObjNoId {
  public:
    CNmDb2ApplicationType();

  protected:
    LONG SetUpPartition() override;
    LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) override;

  private:
    SNmDbApplicationTypeMain buffer_{};
};

// Group objects: (group, object id) rows without an id of their own.
class ZENT_EXPORT CNmDb2ApplicationObject : public CNmDb2ObjNoId {
  public:
    CNmDb2ApplicationObject();

  protected:
    LONG SetUpPartition() override;
    LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) override;

  private:
    SNmDbApplicationObjectMain buffer_{};
};

// Object subtypes, read-only here; dbstore::LoadSubtypes fills the table.
class ZENT_EXPORT CNmDb2NObjSubType : public CNmDb2ObjReadOnly {
  public:
    CNmDb2NObjSubType();

    using CNmDb2Obj::SetReadBy;
    // Starts a query over every selected row; the same as SetReadBy(key, sort, 0xFFFFFFFF).
    CNmDbHndl* SetReadBy(int key, int sort);

  protected:
    LONG SetUpPartition() override;
    LONG SetUpSetReadBy(int key, int sort, dbstore::QueryPlan* plan) override;

  private:
    SNmDbNObjSubTypeMain buffer_{};
};
