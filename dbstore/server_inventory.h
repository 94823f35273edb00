// The kit's inventory of servers: the managed objects that discovery asks the group-type
// plug-ins about. The console keeps its own server objects; this table stands in for them
// with what the probe record needs of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windef.h"

namespace dbstore {

struct ServerEntry {
    std::int32_t oid = 0;  // the console's object id, handed to the plug-in as the record's Oid
    std::string name;      // unique within the inventory
    std::string address;   // dotted IPv4 text, or empty: found from the name
    SHORT type = 0;
    SHORT subType = 0;  // 0: the object's subtype is not known
    std::string getCommunity;
    std::string setCommunity;
};

// Adds `entry` to the inventory of the default database. With entry.oid 0 the database
// assigns the next object id after the highest in use and stores it in entry.oid. Returns
// false with `why` set when the name or the object id is already taken, or when no object id
// above the highest in use fits 32 bits. Throws DbError when the database fails. The texts
// are stored as given: the caller checks them against the probe record's fields.
ZENT_EXPORT bool AddServer(ServerEntry& entry, std::string& why);

// Removes the server named `name` and, in the same transaction, its group-object rows (the
// object is gone, so it belongs to no group). Returns false when no server has the name.
// `memberships` receives the number of group-object rows removed.
ZENT_EXPORT bool RemoveServer(const std::string& name, int& memberships);

// Every server, in object-id order.
ZENT_EXPORT std::vector<ServerEntry> ListServers();

}  // namespace dbstore
