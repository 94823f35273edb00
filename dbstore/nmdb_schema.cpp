/*
 * Describes each console table as data, so that one set of generic code can read, write and query
 * them all. Each function builds its description on the first call and returns the same object
 * from then on; CheckHandle relies on that stable address to match handles to tables. Column order
 * matters, because idColumn and the key columns of a query plan are positions in the list.
 */
#include "dbstore/nmdb_schema.h"

#include "dbstore/nmdb_buffers.h"

namespace dbstore {

namespace {

// Gets the field's size from a member pointer, without an object. A char array gives its full
// length, so char[32] would be 32, with the NUL counted.
template <typename Buffer, typename Field>
constexpr std::size_t WidthOf(Field Buffer::*) {
    return sizeof(Field);
}

// The field name also becomes the SQL column name, so renaming a buffer field changes the
// statements sent to the database.
#define ZENT_COLUMN(Buffer, field, kind)                               \
    ColumnDef {                                                        \
#field, kind, offsetof(Buffer, field), WidthOf(&Buffer::field) \
    }

}  // namespace

// The id is column 0, applId. It has to be Int32, since GetId and PutId copy a whole LONG at its
// offset.
const TableDef& ApplicationTable() {
    static const TableDef table{
        "application",
        sizeof(SNmDbApplicationMain),
        0,
        {
            ZENT_COLUMN(SNmDbApplicationMain, applId, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationMain, applGroupId, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationMain, tarnlinkVersion, ColumnKind::Int16),
            ZENT_COLUMN(SNmDbApplicationMain, menuSelector, ColumnKind::Int16),
            ZENT_COLUMN(SNmDbApplicationMain, flags, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationMain, applTag, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationMain, bitMap, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationMain, menuItemStr, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationMain, menuHelp, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationMain, lineArgs, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationMain, separator, ColumnKind::Text),
        }};
    return table;
}

const TableDef& ApplicationGroupTable() {
    static const TableDef table{
        "application_group",
        sizeof(SNmDbApplicationGroupMain),
        0,
        {
            ZENT_COLUMN(SNmDbApplicationGroupMain, applGroupId, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationGroupMain, applGroupTag, ColumnKind::Text),
            ZENT_COLUMN(SNmDbApplicationGroupMain, integrationDll, ColumnKind::Text),
        }};
    return table;
}

// With -1 there is no assigned id, so inserts and updates write all the columns.
const TableDef& ApplicationTypeTable() {
    static const TableDef table{
        "application_type",
        sizeof(SNmDbApplicationTypeMain),
        -1,
        {
            ZENT_COLUMN(SNmDbApplicationTypeMain, applGroupId, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationTypeMain, type, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationTypeMain, subType, ColumnKind::Int32),
        }};
    return table;
}

const TableDef& ApplicationObjectTable() {
    static const TableDef table{
        "application_object",
        sizeof(SNmDbApplicationObjectMain),
        -1,
        {
            ZENT_COLUMN(SNmDbApplicationObjectMain, applGroupId, ColumnKind::Int32),
            ZENT_COLUMN(SNmDbApplicationObjectMain, oId, ColumnKind::Int32),
        }};
    return table;
}

// type and subType are Int16 here but Int32 in application_type; each kind must match its own
// buffer's field.
const TableDef& NObjSubTypeTable() {
    static const TableDef table{
        "nobj_subtype",
        sizeof(SNmDbNObjSubTypeMain),
        -1,
        {
            ZENT_COLUMN(SNmDbNObjSubTypeMain, type, ColumnKind::Int16),
            ZENT_COLUMN(SNmDbNObjSubTypeMain, subType, ColumnKind::Int16),
            ZENT_COLUMN(SNmDbNObjSubTypeMain, typeName, ColumnKind::Text),
            ZENT_COLUMN(SNmDbNObjSubTypeMain, subTypeName, ColumnKind::Text),
        }};
    return table;
}

}  // namespace dbstore
