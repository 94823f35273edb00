/*
 * Reads the console's registrations from the database and the console INI file into plain row
 * structs, and turns menu selectors and group types into display text. The public functions that
 * touch the database run their work inside WithDatabase, which holds the connection setup and
 * turns exceptions into an error text. The full read and the single-group read follow one order:
 * subtype names first, then the group rows, then members, applications and group types for each
 * group. The INI look-ups need no database; the full read goes through the section last, to pick
 * out entries whose key matches no application it collected.
 */
#include "tools/zentctl/database_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "dbstore/group_membership.h"
#include "dbstore/server_inventory.h"
#include "instlnch.h"
#include "platform/afx/file.h"
#include "platform/win32/profile.h"

namespace zentctl {

namespace {

// Values of the application section are paths; the key list holds decimal ids.
constexpr DWORD kValueSize = 1024;
// Starting size of the list buffer and its lower bound: a small file, or one whose length cannot
// be had, still gets this much room.
constexpr DWORD kKeyListSize = 65536;

std::string Text(const CString& text) {
    return static_cast<const char*>(text);
}

// Why a table cannot be read. The layer's own text says what went wrong with the database
// file (not there, a path too long for it, a full disk, ...); the status alone would not.
template <typename Record>
std::string StatusError(const char* table, const Record& record) {
    const std::string detail = record.GetLastErrorText();
    if (!detail.empty()) {
        return std::string("the ") + table + " table cannot be read: " + detail;
    }
    return std::string("the ") + table + " table cannot be read (database status " +
           std::to_string(record.GetErr()) + ")";
}

std::optional<std::string> IniValue(const std::string& consoleIni, const std::string& key) {
    // Two different defaults tell a missing key from an empty value.
    char value[kValueSize] = {};
    // The default "\x01" comes back when the key is absent, while a key with nothing after the
    // equals sign gives an empty string and so an optional that is set.
    GetPrivateProfileStringA(INI_SEC_INSTLNCH, key.c_str(), "\x01", value, kValueSize,
                             consoleIni.c_str());
    if (std::string(value) == "\x01") {
        return std::nullopt;
    }
    return std::string(value);
}

// The application section's keys and values in file order, from one read of the file (a
// look-up per key would read and parse the whole file again for each). A key written twice
// keeps the value a look-up gives: the first.
std::vector<std::pair<std::string, std::string>> IniApplicationEntries(
    const std::string& consoleIni) {
    // The list is never longer than the file and its two final NULs, so one read usually
    // does: reading again with twice the room each time would parse a large file over and
    // over.
    std::size_t size = kKeyListSize;
    CFile file;
    if (file.Open(consoleIni.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        try {
            // A file of 100000 bytes gives a buffer of 100002, while one of 500 bytes keeps the
            // minimum of 65536.
            size = std::max<std::size_t>(size, static_cast<std::size_t>(file.GetLength()) + 2);
        } catch (CFileException* e) {
            // MFC file exceptions are thrown by pointer, so the handler has to free the object.
            // The assignment did not take place, so size still holds the minimum.
            e->Delete();
        }
        file.Abort();
    }
    std::vector<char> list(size, '\0');
    // A list that does not fit comes back cut at size-2: read again with room to spare.
    while (GetPrivateProfileSectionA(INI_SEC_INSTLNCH, list.data(), static_cast<DWORD>(list.size()),
                                     consoleIni.c_str()) == list.size() - 2) {
        list.assign(list.size() * 2, '\0');
    }
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<std::string, std::string> first;  // by lower-case key
    // The list is a run of NUL-terminated strings closed by an empty one. With the entries 7=a and
    // 8=b, p moves on by 4 bytes each time (3 characters and the NUL) and then stops at the empty
    // string.
    for (const char* p = list.data(); *p != '\0'; p += std::strlen(p) + 1) {
        const std::string_view entry = p;
        const size_t eq = entry.find('=');
        std::string key(entry.substr(0, eq));
        std::string folded = key;
        for (char& c : folded) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // emplace leaves an existing key alone and returns its position. With TOOL=a followed by
        // tool=b, both entries stay in the list under their own spelling, and both carry the value
        // a.
        auto it = first.emplace(std::move(folded), std::string(entry.substr(eq + 1))).first;
        entries.emplace_back(std::move(key), it->second);
    }
    return entries;
}

}  // namespace

std::vector<std::string> IniApplicationKeys(const std::string& consoleIni) {
    std::vector<std::string> keys;
    for (auto& entry : IniApplicationEntries(consoleIni)) {
        keys.push_back(std::move(entry.first));
    }
    return keys;
}

namespace {

// The subtype table as look-ups by type and by (type, subtype).
struct SubtypeNames {
    std::map<int, std::string> types;
    std::map<std::pair<int, int>, std::string> subtypes;

    // Type and subtype are looked up separately, so a row with a known type but an unknown subtype
    // still gets its type name.
    void Fill(GroupTypeRow& row) const {
        if (auto t = types.find(row.type); t != types.end()) {
            row.typeName = t->second;
        }
        if (auto s = subtypes.find({row.type, row.subtype}); s != subtypes.end()) {
            row.subtypeName = s->second;
        }
    }
};

bool LoadSubtypeNames(SubtypeNames& names, std::string& error) {
    std::vector<SubtypeRow> rows;
    if (!ReadSubtypes(rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        // A type can occur on several rows, one for each of its subtypes; emplace keeps the name
        // from the first row read.
        names.types.emplace(row.type, row.typeName);
        names.subtypes.emplace(std::make_pair(row.type, row.subType), row.subTypeName);
    }
    return true;
}

// Appends the group's applications to the row. The end of the table and a failed read both stop
// the loop, so only GetErr afterwards tells a complete list from one cut short; rows read before a
// failure stay in the group.
bool ReadApplications(GroupRow& group, const std::string& consoleIni, std::string& error) {
    ApplicationRecord app;
    app.IteratorReset(GROUPID(group.groupId), ApplicationRecord::SORT_BY_APPID);
    while (app.IteratorGet()) {
        ApplicationRow row;
        row.appId = app.AppId;
        row.groupId = app.GroupId;
        row.tarnlinkVersion = app.TarnlinkVersion;
        row.menu = app.Menu;
        row.flags = app.Flags;
        row.tag = Text(app.AppTag);
        row.bitmap = Text(app.Bitmap);
        row.menuItem = Text(app.MenuItem);
        row.menuHelp = Text(app.MenuHelp);
        row.args = Text(app.Args);
        row.separator = Text(app.Separator);
        // The INI key is the application id in decimal, so id 12 is looked up as "12". A missing
        // key leaves program unset and is not an error here.
        row.program = IniValue(consoleIni, std::to_string(row.appId));
        group.applications.push_back(std::move(row));
    }
    if (app.GetErr() != 0) {
        error = StatusError("application", app);
        return false;
    }
    return true;
}

bool ReadGroupTypes(GroupRow& group, const SubtypeNames& names, std::string& error) {
    GroupTypeRecord type;
    type.IteratorReset(GROUPID(group.groupId), GroupTypeRecord::SORT_BY_GROUPID);
    while (type.IteratorGet()) {
        GroupTypeRow row;
        // The same 16-bit signed cast as in ReadSubtypes, so that the look-up keys agree: a stored
        // 0xFFFF becomes -1 in both places.
        row.type = static_cast<SHORT>(type.Type);
        row.subtype = static_cast<SHORT>(type.Subtype);
        names.Fill(row);
        group.groupTypes.push_back(std::move(row));
    }
    if (type.GetErr() != 0) {
        error = StatusError("group-type", type);
        return false;
    }
    return true;
}

// The group-object rows with the inventory's names of their objects.
struct Membership {
    std::map<std::int32_t, std::vector<std::int32_t>> members;
    std::map<std::int32_t, std::string> names;

    // An object id that the inventory does not know still gives a member, with an empty server
    // name, so the membership itself stays visible.
    void Fill(GroupRow& group) const {
        const auto m = members.find(group.groupId);
        if (m == members.end()) {
            return;
        }
        for (const std::int32_t oid : m->second) {
            const auto name = names.find(oid);
            group.members.push_back({oid, name == names.end() ? std::string() : name->second});
        }
    }
};

// Reads the whole membership and the whole inventory, which is why ReadRegistrations calls it once
// before its loop and not for each group. It handles no exceptions itself, so it has to run inside
// WithDatabase.
Membership ReadMembers() {
    Membership membership;
    membership.members = dbstore::ReadMembership();
    for (auto& server : dbstore::ListServers()) {
        membership.names.emplace(server.oid, std::move(server.name));
    }
    return membership;
}

bool FillGroup(GroupRow& group, const std::string& consoleIni, const SubtypeNames& names,
               std::string& error) {
    return ReadApplications(group, consoleIni, error) && ReadGroupTypes(group, names, error);
}

// Runs `body` with the database connection set up, turning what the layer throws into an
// error message.
template <typename Body>
bool WithDatabase(std::string& error, Body body) {
    try {
        // The setup lives until body has returned, so the records that body declares are destroyed
        // before it.
        CNmDb3Setup setup(1);
        return body();
    } catch (const std::exception& e) {
        error = std::string("database failure: ") + e.what();
    } catch (...) {
        error = "database failure";
    }
    return false;
}

}  // namespace

std::optional<std::string> IniProgram(const std::string& consoleIni, std::int32_t appId) {
    return IniValue(consoleIni, std::to_string(appId));
}

// Creation comes first because the count needs a database to read from. subtypeRows is written
// only on success, where 0 means that the subtype table is still empty.
bool OpenDatabase(long& subtypeRows, std::string& error) {
    return WithDatabase(error, [&] {
        dbstore::CreateDefaultDatabase();
        std::vector<SubtypeRow> rows;
        // This opens a second WithDatabase inside the current one. An exception in the read is
        // caught there, so error is already filled in when false comes back.
        if (!ReadSubtypes(rows, error)) {
            return false;
        }
        subtypeRows = static_cast<long>(rows.size());
        return true;
    });
}

bool ReadSubtypes(std::vector<SubtypeRow>& rows, std::string& error) {
    return WithDatabase(error, [&] {
        // Rows from an earlier call are dropped here. After a failure the vector may hold the rows
        // read up to that point, so callers must go by the return value.
        rows.clear();
        SubTypeRecord record;
        record.IteratorReset(SubTypeRecord::SORT_BY_TYPE);
        while (record.IteratorGet()) {
            rows.push_back({static_cast<SHORT>(record.Type), static_cast<SHORT>(record.Subtype),
                            Text(record.TypeName), Text(record.SubtypeName)});
        }
        if (record.GetErr() != 0) {
            error = StatusError("object-subtype", record);
            return false;
        }
        return true;
    });
}

bool ReadRegistrations(const std::string& consoleIni, Registrations& out, std::string& error) {
    return WithDatabase(error, [&] {
        out = Registrations{};
        out.consoleIni = consoleIni;
        SubtypeNames names;
        if (!LoadSubtypeNames(names, error)) {
            return false;
        }
        {
            // The block ends the life of the group record before the member, application and
            // group-type tables are read.
            GroupRecord group;
            group.IteratorReset(GroupRecord::SORT_BY_GROUPID);
            while (group.IteratorGet()) {
                out.groups.push_back(
                    {group.GroupId, Text(group.GroupTag), Text(group.IntegrationDll), {}, {}, {}});
            }
            if (group.GetErr() != 0) {
                error = StatusError("application group", group);
                return false;
            }
        }
        const Membership membership = ReadMembers();
        std::set<std::string> appKeys;
        for (auto& group : out.groups) {
            membership.Fill(group);
            if (!FillGroup(group, consoleIni, names, error)) {
                return false;
            }
            for (const auto& app : group.applications) {
                appKeys.insert(std::to_string(app.appId));
            }
        }
        for (auto& [key, value] : IniApplicationEntries(consoleIni)) {
            // Keys are compared as text with the decimal id: for application 12 the key "12"
            // belongs to it, while "012" is listed as stray. The set has to be complete by now, so
            // this runs after the loop over all groups.
            if (appKeys.count(key) == 0) {
                out.strayIniEntries.push_back({std::move(key), std::move(value)});
            }
        }
        return true;
    });
}

bool ReadGroup(const std::string& consoleIni, const std::string& tag, bool& found, GroupRow& out,
               std::string& error) {
    return WithDatabase(error, [&] {
        out = GroupRow{};
        found = false;
        SubtypeNames names;
        if (!LoadSubtypeNames(names, error)) {
            return false;
        }
        {
            GroupRecord group;
            found = group.Get(CString(tag.c_str())) != 0;
            // A zero from Get alone does not tell an absent tag from a failed read, so the status
            // is checked first. An absent tag then counts as success with found false.
            if (group.GetErr() != 0) {
                error = StatusError("application group", group);
                return false;
            }
            if (!found) {
                return true;
            }
            out.groupId = group.GroupId;
            out.tag = Text(group.GroupTag);
            out.integrationDll = Text(group.IntegrationDll);
        }
        ReadMembers().Fill(out);
        return FillGroup(out, consoleIni, names, error);
    });
}

std::string MenuName(int menu) {
    switch (menu) {
        case ApplicationRecord::ACTIONS:
            return "ACTIONS";
        case ApplicationRecord::TOOLS:
            return "TOOLS";
        default:
            return std::to_string(menu);
    }
}

// The order of the tests matters: the double wildcard has to be caught before the subtype
// wildcard, which drops the second part. Otherwise each half falls back to its number by itself:
// type 3 named NODE with an unnamed subtype 7 gives "NODE.7", and with no type name either "3.7"
// (neither being a wildcard).
std::string GroupTypeName(const GroupTypeRow& row) {
    if (row.type == TYPE::WILDCARD && row.subtype == SUBTYPE::WILDCARD) {
        return "*";
    }
    std::string type = row.typeName.empty() ? std::to_string(row.type) : row.typeName;
    if (row.subtype == SUBTYPE::WILDCARD) {
        return type;
    }
    return type + "." + (row.subtypeName.empty() ? std::to_string(row.subtype) : row.subtypeName);
}

}  // namespace zentctl
