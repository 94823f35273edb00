// Reading the console's registrations for display: groups with their applications and
// group types, the INI entries of the applications, and the object-subtype table.
//
// Every function opens the database for the call only (a CNmDb3Setup for its duration)
// and reports a database failure as false with `error` set; none throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbstore/subtype_loader.h"

namespace zentctl {

using dbstore::SubtypeRow;

struct GroupTypeRow {
    int type = 0;
    int subtype = 0;
    // From the subtype table; empty when the table has no such type or subtype.
    std::string typeName;
    std::string subtypeName;
};

struct ApplicationRow {
    std::int32_t appId = 0;
    std::int32_t groupId = 0;
    int tarnlinkVersion = 0;
    int menu = 0;
    std::int32_t flags = 0;
    std::string tag;
    std::string bitmap;
    std::string menuItem;
    std::string menuHelp;
    std::string args;
    std::string separator;
    std::optional<std::string> program;  // the INI entry under the application's id
};

// A server that belongs to a group (a group-object row).
struct MemberRow {
    std::int32_t oid = 0;
    std::string server;  // the inventory's name; empty when the inventory has no such object
};

struct GroupRow {
    std::int32_t groupId = 0;
    std::string tag;
    std::string integrationDll;
    std::vector<ApplicationRow> applications;
    std::vector<GroupTypeRow> groupTypes;
    std::vector<MemberRow> members;  // in object-id order
};

struct IniEntry {
    std::string key;
    std::string value;
};

struct Registrations {
    std::string consoleIni;
    std::vector<GroupRow> groups;
    // Entries of the console INI file's application section that belong to no
    // application row (left behind, or written by hand).
    std::vector<IniEntry> strayIniEntries;
};

// Longest group tag the database keeps.
inline constexpr std::size_t kMaxGroupTag = 32;

// The keys of the console INI file's application section, in file order.
std::vector<std::string> IniApplicationKeys(const std::string& consoleIni);

// The console INI file's program path for the application id, if it has one.
std::optional<std::string> IniProgram(const std::string& consoleIni, std::int32_t appId);

// Creates the database when there is no file yet (only `init` does this), opens it and
// counts the subtype table's rows. An empty or foreign file is an error, left untouched.
bool OpenDatabase(long& subtypeRows, std::string& error);

bool ReadSubtypes(std::vector<SubtypeRow>& rows, std::string& error);

// Everything registered, groups in id order, each with its applications in id order.
bool ReadRegistrations(const std::string& consoleIni, Registrations& out, std::string& error);

// One group by tag; `found` tells whether it exists.
bool ReadGroup(const std::string& consoleIni, const std::string& tag, bool& found, GroupRow& out,
               std::string& error);

// "ACTIONS", "TOOLS", or the number for any other menu selector.
std::string MenuName(int menu);

// "SERVER", "NODE.KORVEX", "*" for the all-objects row; numbers when a name is unknown.
std::string GroupTypeName(const GroupTypeRow& row);

}  // namespace zentctl
