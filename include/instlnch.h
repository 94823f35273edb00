// The application integration library: the install request, the record classes over the
// console database, the INI file helper, and the two exported entry points that register
// and remove an add-on application.
//
// Everything declared here is exported from libzentapp.so, so that the console and the
// command-line tools read the same rows through the same classes.
#pragma once

#include <cstddef>

// The record classes are templates over the layer's buffer types; an instantiation is only
// as visible as its arguments, so the layer's types must be seen with default visibility
// for the record classes to be exported.
#pragma GCC visibility push(default)
#include "dbstore/nmdb.h"
#pragma GCC visibility pop
#include "platform/afx/afx.h"
#include "platform/win32/windef.h"
#include "zent/console_ini.h"

// ---------------------------------------------------------------------------------------
// Names and texts the library writes or looks up.

// (The INI section and key names are in zent/console_ini.h.)
// Format of the application id as an INI key.
inline constexpr char FMT_INT[] = "%d";
inline constexpr char NUL_STRING[] = "";
// Separator of the object-kind list, and of a type from its subtype inside one token.
inline constexpr char COMMA[] = ",";
inline constexpr char DOT[] = ".";

// ---------------------------------------------------------------------------------------
// The install request. The caller owns it; the library only reads it. Every text field is
// a NUL-terminated single-byte string inside its array, and is read no further than the
// array's width even when the caller left no NUL.

struct ZENT_AppConfig {
    char szAppId[32];               // application tag, unique within its group
    char szAttributeTag[32];        // group tag
    char szAppName[128];            // program file
    char szAppPath[128];            // directory prefixed to the three file names, or empty
    char szCommandLine[128];        // command-line arguments
    char szObjectToLaunchFor[256];  // comma-separated object kinds: TYPE or TYPE.SUBTYPE
    char szDllName[128];            // group-type probe plug-in file
    LONG MenuItemName;              // 0 = ApplicationRecord::ACTIONS, 1 = TOOLS
    char szMenuName[50];            // menu item text
    char szBitmapFile[128];         // menu bitmap file
    char szHelpMsg[128];            // help text of the menu entry
};

static_assert(sizeof(LONG) == 4);
static_assert(offsetof(ZENT_AppConfig, szAppId) == 0);
static_assert(offsetof(ZENT_AppConfig, szAttributeTag) == 32);
static_assert(offsetof(ZENT_AppConfig, szAppName) == 64);
static_assert(offsetof(ZENT_AppConfig, szAppPath) == 192);
static_assert(offsetof(ZENT_AppConfig, szCommandLine) == 320);
static_assert(offsetof(ZENT_AppConfig, szObjectToLaunchFor) == 448);
static_assert(offsetof(ZENT_AppConfig, szDllName) == 704);
static_assert(offsetof(ZENT_AppConfig, MenuItemName) == 832);
static_assert(offsetof(ZENT_AppConfig, szMenuName) == 836);
static_assert(offsetof(ZENT_AppConfig, szBitmapFile) == 886);
static_assert(offsetof(ZENT_AppConfig, szHelpMsg) == 1014);
// 1142 bytes of fields, padded to the 4-byte alignment of MenuItemName.
static_assert(sizeof(ZENT_AppConfig) == 1144);

// ---------------------------------------------------------------------------------------
// Record ids. Each kind of key is its own type so that operations overload on it; every id
// is built from its plain integer and converts back to it.

template <typename T, int N>
struct RecordId {
    T Id;
    RecordId(T id = 0) : Id(id) {}
    operator T() const { return Id; }
};

struct APPID : RecordId<LONG, 0> {
    APPID(LONG id = 0) : RecordId(id) {}
};
struct GROUPID : RecordId<LONG, 0> {
    GROUPID(LONG id = 0) : RecordId(id) {}
};
struct SNMP_OID : RecordId<LONG, 0> {
    SNMP_OID(LONG id = 0) : RecordId(id) {}
};
struct TYPE : RecordId<SHORT, 0> {
    static constexpr SHORT WILDCARD = 0;  // every type
    TYPE(SHORT id = 0) : RecordId(id) {}
};
struct SUBTYPE : RecordId<SHORT, 0> {
    static constexpr SHORT WILDCARD = 0;  // every subtype of the type
    SUBTYPE(SHORT id = 0) : RecordId(id) {}
};

static_assert(sizeof(APPID) == 4 && sizeof(GROUPID) == 4 && sizeof(SNMP_OID) == 4);
static_assert(sizeof(TYPE) == 2 && sizeof(SUBTYPE) == 2);

// ---------------------------------------------------------------------------------------
// CommonRecordStuff: one table of the database layer, bound to its record buffer.
//
// The record derives from the table class, so it is the table object: it attaches to the
// layer's default connection when constructed (a CNmDb3Setup must exist meanwhile) and the
// layer's buffer is reached through pData, which the record never frees.
//
// Errors are sticky: Err holds the first non-zero status met since construction or the
// last ClearErr, so callers check GetErr after a group of operations. A record whose
// attach failed has no buffer, and every operation on it then does nothing.
//
// At most one query handle is open at a time; a new query, and the destructor, release it.
// The operations do not catch what the layer throws. One thread at a time.

template <class TTable, class TMain>
class ZENT_EXPORT CommonRecordStuff : public TTable {
  public:
    static constexpr LONG ERR_MEMORY_ALLOCATION = 1001;  // no query handle could be obtained
    static constexpr LONG ERR_OTHER = 1002;              // for users of the classes; never set here

    CommonRecordStuff();
    CommonRecordStuff(const CommonRecordStuff&) = delete;
    CommonRecordStuff& operator=(const CommonRecordStuff&) = delete;
    virtual ~CommonRecordStuff();

    // Members to buffer, each string cut to its field width minus one.
    virtual void PutDataInBuf() = 0;
    // Buffer to members, each string read no further than its field width.
    virtual void GetDataFromBuf() = 0;

    // Stores status unless an earlier error is kept; returns status unchanged.
    LONG SetErr(LONG status);
    void ClearErr() { Err = 0; }
    LONG GetErr() const { return Err; }

    // Reads the next row of the current query into the members: 1 when a row was read,
    // 0 at the end of the rows, on error (kept in Err) or when no query is open.
    int IteratorGet() { return crsGet(); }

  protected:
    // Starts a query selecting by the key number, ordered by sort; the key fields must
    // already be in the buffer. Releases the previous query first.
    void crsQuery(int key, int sort);
    // Next row of the current query into the members; 1 when a row was read.
    int crsGet();
    // Writes the members to the rows selected by the key; 1 on success, else 0.
    int crsModify(int key);
    // Adds the members as a new row, with AddNext (layer assigns the id) or Add; 1 on
    // success, else 0.
    int crsAdd(bool assignId);
    // Deletes the rows selected by the key; the status goes to Err.
    void crsDelete(int key);

    LONG Err;
    CNmDbHndl* pHandle;  // owned; released with DestroyHndl
    TMain* pData;        // the table's buffer; not owned; null when the attach failed
};

// ---------------------------------------------------------------------------------------
// Record classes. A fresh record has ids and numbers 0, Menu ACTIONS and empty strings.

class ZENT_EXPORT ApplicationRecord
    : public CommonRecordStuff<CNmDb2Application, SNmDbApplicationMain> {
  public:
    // Fixed width: the stored menu selector is taken as it comes, including values beyond TOOLS.
    enum MENU : LONG { ACTIONS = 0, TOOLS = 1 };
    static constexpr int SORT_BY_APPID = 0;
    static constexpr int SORT_BY_GROUPID = 1;
    static constexpr int SORT_BY_FLAGS = 2;

    ApplicationRecord();

    void IteratorReset(int sort);
    void IteratorReset(GROUPID groupId, int sort);
    void IteratorReset(const CString& appTag);
    // 1 when the application with that id was read into the members.
    int Get(APPID appId);
    // Adds the members as a new row; the id assigned by the layer lands in AppId.
    int Create();
    // Rewrites the row whose id is AppId.
    int Modify();
    void Delete(APPID appId);
    // Deletes every application of the group.
    void Delete(GROUPID groupId);

    void PutDataInBuf() override;
    void GetDataFromBuf() override;

    APPID AppId;
    GROUPID GroupId;
    SHORT TarnlinkVersion;
    MENU Menu;
    LONG Flags;
    CString AppTag;
    CString Bitmap;
    CString MenuItem;
    CString MenuHelp;
    CString Args;
    CString Separator;
};

class ZENT_EXPORT GroupRecord
    : public CommonRecordStuff<CNmDb2ApplicationGroup, SNmDbApplicationGroupMain> {
  public:
    static constexpr int SORT_BY_GROUPID = 0;
    static constexpr int SORT_BY_TAG = 1;

    GroupRecord();

    void IteratorReset(int sort);
    int Get(GROUPID groupId);
    int Get(const CString& groupTag);
    // Adds the members as a new row; the id assigned by the layer lands in GroupId.
    int Create();
    int Modify();
    void Delete(GROUPID groupId);
    void Delete(const CString& groupTag);

    void PutDataInBuf() override;
    void GetDataFromBuf() override;

    GROUPID GroupId;
    CString GroupTag;
    CString IntegrationDll;
};

class ZENT_EXPORT GroupTypeRecord
    : public CommonRecordStuff<CNmDb2ApplicationType, SNmDbApplicationTypeMain> {
  public:
    // The table keeps one order only, so every sort constant is the same.
    static constexpr int SORT_BY_GROUPID = 0;
    static constexpr int SORT_BY_TYPE = 0;
    static constexpr int SORT_BY_SUBTYPE = 0;

    GroupTypeRecord();

    void IteratorReset(int sort);
    void IteratorReset(GROUPID groupId, int sort);
    void IteratorReset(TYPE type, SUBTYPE subtype, int sort);
    // Adds the members as a new row; changes no member.
    int Create();
    // Deletes every group-type row of the group.
    void Delete(GROUPID groupId);

    void PutDataInBuf() override;
    void GetDataFromBuf() override;

    GROUPID GroupId;
    TYPE Type;
    SUBTYPE Subtype;
};

class ZENT_EXPORT GroupObjectRecord
    : public CommonRecordStuff<CNmDb2ApplicationObject, SNmDbApplicationObjectMain> {
  public:
    static constexpr int SORT_BY_GROUPID = 0;
    static constexpr int SORT_BY_OID = 1;

    GroupObjectRecord();

    void IteratorReset(int sort);
    void IteratorReset(GROUPID groupId, int sort);
    void IteratorReset(SNMP_OID oid, int sort);
    int Get(GROUPID groupId, SNMP_OID oid);
    int Create();
    // Deletes every object row of the group.
    void Delete(GROUPID groupId);
    void Delete(SNMP_OID oid);

    void PutDataInBuf() override;
    void GetDataFromBuf() override;

    GROUPID GroupId;
    SNMP_OID Oid;
};

// The console's table of object types and subtypes; read-only.
class ZENT_EXPORT SubTypeRecord
    : public CommonRecordStuff<CNmDb2NObjSubType, SNmDbNObjSubTypeMain> {
  public:
    static constexpr int SORT_BY_TYPE = 0;
    static constexpr int SORT_BY_SUBTYPE = 1;

    SubTypeRecord();

    void IteratorReset(int sort);

    void PutDataInBuf() override;
    void GetDataFromBuf() override;

    TYPE Type;
    SUBTYPE Subtype;
    CString TypeName;
    CString SubtypeName;
};

extern template class CommonRecordStuff<CNmDb2Application, SNmDbApplicationMain>;
extern template class CommonRecordStuff<CNmDb2ApplicationGroup, SNmDbApplicationGroupMain>;
extern template class CommonRecordStuff<CNmDb2ApplicationType, SNmDbApplicationTypeMain>;
extern template class CommonRecordStuff<CNmDb2ApplicationObject, SNmDbApplicationObjectMain>;
extern template class CommonRecordStuff<CNmDb2NObjSubType, SNmDbNObjSubTypeMain>;

// ---------------------------------------------------------------------------------------
// ObjectLaunch: one entry of a singly linked list that pairs an application with what is
// needed to start it from a menu. An entry does not own `next`: whoever builds the list
// frees its entries. Nor does it own the bitmap handle.

class ZENT_EXPORT ObjectLaunch : public CObject {
  public:
    ObjectLaunch();
    ~ObjectLaunch() override;
    ObjectLaunch(const ObjectLaunch&) = delete;
    ObjectLaunch& operator=(const ObjectLaunch&) = delete;

    HBITMAP GetHBitmap() const { return hbitmap; }
    void SetHBitmap(HBITMAP bitmap) { hbitmap = bitmap; }

    DWORD Class;
    CString separator;
    CString name;
    CString program;
    CString commandline;
    DWORD flags;
    DWORD menuitem;
    CString bitmappath;
    HBITMAP hbitmap;
    APPID AppId;
    ObjectLaunch* next;
};

// ---------------------------------------------------------------------------------------
// IniFile: one INI file, read and written through the platform's profile functions, with
// a walk over the key names of one section.
//
// Failures show only in results: 0 from Write, DeleteEntry and IteratorReset. A walk owns
// its key-name buffer and frees it once the last name has been handed out. Not copyable.
// One thread at a time.

class ZENT_EXPORT IniFile : public CObject {
  public:
    // No file yet; SetFileName names one.
    IniFile();
    explicit IniFile(const CString& file);
    explicit IniFile(const char* file);
    ~IniFile() override;

    // Reads a value into `value`, at most 127 characters, empty when missing. Returns the
    // number of characters read.
    int Get(const CString& section, const CString& entry, CString& value) const;
    // Writes a value, replacing an existing one and creating the section and the file
    // when needed. Non-zero on success.
    BOOL Write(const CString& section, const CString& entry, const CString& value) const;
    // Removes a key; removing a key that is not there succeeds. Non-zero on success.
    BOOL DeleteEntry(const CString& section, const CString& entry) const;
    // Removes a section with all its keys. Non-zero on success.
    BOOL DeleteSection(const CString& section) const;
    // Writes reach the file at once, so there is nothing to flush; always non-zero.
    BOOL Flush() const;

    const CString& GetFileName() const { return fileName; }
    // Names another file; a walk in progress is abandoned.
    void SetFileName(const CString& file);

    // Loads the key names of a section for a walk. Returns the number of characters
    // loaded, or 0 when the section has no keys, its key list needs more than 12288
    // characters, or memory ran out.
    int IteratorReset(const CString& section);
    // Hands out the next key name: 1, or 0 when the walk is over (the key is untouched).
    int IteratorGet(CString& key);
    // Like IteratorGet(key), and reads that key's value from the walked section.
    int IteratorGet(CString& key, CString& value);

  private:
    IniFile(const IniFile&);
    IniFile& operator=(const IniFile&);
    void FreeWalk();

    char* itBuf;  // owned key-name list, or null
    char* itPtr;  // next name inside itBuf
    CString fileName;
    CString sectionName;
};

// ---------------------------------------------------------------------------------------
// Exported entry points. Neither lets an exception out; the reason for a failure is one
// line on the debugger output channel.

extern "C" {
// Registers the application described by the request: group row, application row, the
// program path in the console INI file, and the group-type rows. 0 when complete, 1 when
// it stopped at a failure (what was written before stays). A null request gives 1.
ZENT_EXPORT int ZENTAPI ZENTAppLaunchInstall(const ZENT_AppConfig* config);

// Removes the group with that tag: group row, group-type rows, application rows and the
// INI entry of its first application. 0 when all of it went, 1 when it stopped at a
// failure (what was deleted before stays deleted). A null tag is the empty tag.
ZENT_EXPORT int ZENTAPI ZENTAppLaunchDeInstall(const char* groupTag);
}
