// Record buffers of the console database tables.
//
// Each table object owns one buffer of its table's layout (CNmDb2Obj::GetData). Callers fill
// the key fields before a query, modify or delete, and the layer copies selected rows into
// it on Read. Text fields are NUL-terminated single-byte strings holding at most width - 1
// characters; the layer never reads a text field past its width, even when it has no NUL.
// The layouts are shared with the console, so their offsets and sizes are fixed below.
#pragma once

#include <cstddef>

#include "platform/win32/windef.h"

// Application table: one menu entry of an add-on application inside its group.
struct SNmDbApplicationMain {
    LONG applId;            // assigned by the layer on AddNext; never 0
    LONG applGroupId;       // owning group
    SHORT tarnlinkVersion;  // version word
    SHORT menuSelector;     // 0 actions menu, 1 tools menu
    LONG flags;
    char applTag[33];
    char bitMap[129];
    char menuItemStr[51];
    char menuHelp[129];
    char lineArgs[129];
    char separator[5];
};

// Application group table: a group tag and the probe plug-in that decides membership.
struct SNmDbApplicationGroupMain {
    LONG applGroupId;  // assigned by the layer on AddNext; never 0
    char applGroupTag[33];
    char integrationDll[129];
};

// Group-type table: the object kinds a group is launched for (0 is the wildcard).
struct SNmDbApplicationTypeMain {
    LONG applGroupId;
    LONG type;     // holds a 16-bit type
    LONG subType;  // holds a 16-bit subtype
};

// Group-object table: managed objects that belong to a group.
struct SNmDbApplicationObjectMain {
    LONG applGroupId;
    LONG oId;
};

// Object subtype table (read-only through its table class): the names of object kinds.
struct SNmDbNObjSubTypeMain {
    SHORT type;
    SHORT subType;
    char typeName[25];
    char subTypeName[25];
};

static_assert(offsetof(SNmDbApplicationMain, applId) == 0);
static_assert(offsetof(SNmDbApplicationMain, applGroupId) == 4);
static_assert(offsetof(SNmDbApplicationMain, tarnlinkVersion) == 8);
static_assert(offsetof(SNmDbApplicationMain, menuSelector) == 10);
static_assert(offsetof(SNmDbApplicationMain, flags) == 12);
static_assert(offsetof(SNmDbApplicationMain, applTag) == 16);
static_assert(offsetof(SNmDbApplicationMain, bitMap) == 49);
static_assert(offsetof(SNmDbApplicationMain, menuItemStr) == 178);
static_assert(offsetof(SNmDbApplicationMain, menuHelp) == 229);
static_assert(offsetof(SNmDbApplicationMain, lineArgs) == 358);
static_assert(offsetof(SNmDbApplicationMain, separator) == 487);
static_assert(sizeof(SNmDbApplicationMain) == 492);

static_assert(offsetof(SNmDbApplicationGroupMain, applGroupId) == 0);
static_assert(offsetof(SNmDbApplicationGroupMain, applGroupTag) == 4);
static_assert(offsetof(SNmDbApplicationGroupMain, integrationDll) == 37);
static_assert(sizeof(SNmDbApplicationGroupMain) == 168);

static_assert(offsetof(SNmDbApplicationTypeMain, applGroupId) == 0);
static_assert(offsetof(SNmDbApplicationTypeMain, type) == 4);
static_assert(offsetof(SNmDbApplicationTypeMain, subType) == 8);
static_assert(sizeof(SNmDbApplicationTypeMain) == 12);

static_assert(offsetof(SNmDbApplicationObjectMain, applGroupId) == 0);
static_assert(offsetof(SNmDbApplicationObjectMain, oId) == 4);
static_assert(sizeof(SNmDbApplicationObjectMain) == 8);

static_assert(offsetof(SNmDbNObjSubTypeMain, type) == 0);
static_assert(offsetof(SNmDbNObjSubTypeMain, subType) == 2);
static_assert(offsetof(SNmDbNObjSubTypeMain, typeName) == 4);
static_assert(offsetof(SNmDbNObjSubTypeMain, subTypeName) == 29);
static_assert(sizeof(SNmDbNObjSubTypeMain) == 54);
