/*
 * Adds, removes and lists the rows of zent_server on the default connection. The two changing
 * functions pass their work as a lambda to InTransaction, where returning true commits and
 * returning false or throwing rolls back, so a refusal can come even after a row has been written.
 * Listing is a single SELECT and opens no transaction.
 */
#include "dbstore/server_inventory.h"

#include <limits>

#include "dbstore/connection.h"
#include "dbstore/default_connection.h"

namespace dbstore {

namespace {

void BindString(Statement& statement, int index, const std::string& text) {
    statement.BindText(index, text.data(), text.size());
}

// Copies exactly the reported length, so the result does not depend on a NUL and outlives the
// statement's current row.
std::string ColumnString(const Statement& statement, int column) {
    std::size_t length = 0;
    const char* text = statement.ColumnText(column, &length);
    return std::string(text, length);
}

// Runs `body` inside one write transaction on the default connection, rolled back when it
// throws or returns false.
template <typename Body>
bool InTransaction(Body body) {
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    // Begun outside the try block: if this throws, there is no transaction to roll back. A Commit
    // that throws does reach the rollback below.
    connection->BeginTransaction();
    try {
        if (!body(*connection)) {
            connection->Rollback();
            return false;
        }
        connection->Commit();
        return true;
    } catch (...) {
        connection->Rollback();
        throw;
    }
}

}  // namespace

bool AddServer(ServerEntry& entry, std::string& why) {
    return InTransaction([&](Connection& connection) {
        // Looks for a clash first so that the refusal can name the stored server. With oid 0 the
        // id test matches no row added here, since those ids are above 0.
        Statement taken(connection,
                        "SELECT name, oId FROM zent_server WHERE name = ?1 OR oId = ?2 LIMIT 1");
        BindString(taken, 1, entry.name);
        taken.BindInt(2, entry.oid);
        if (taken.Step()) {
            // The returned row tells which value clashed. If 7 is stored as 'alpha', adding 'beta'
            // with id 7 reports that object id 7 is already the server 'alpha'.
            why = ColumnString(taken, 0) == entry.name
                      ? "a server named '" + entry.name + "' is already in the inventory"
                      : "object id " + std::to_string(entry.oid) + " is already the server '" +
                            ColumnString(taken, 0) + "'";
            return false;
        }
        Statement insert(connection,
                         "INSERT INTO zent_server (oId, name, address, type, subType, "
                         "getCommunity, setCommunity) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // Without an id given, SQLite takes the one after the highest in use.
        if (entry.oid != 0) {
            // Skipping this bind leaves ?1 NULL, which is what makes SQLite choose the id.
            insert.BindInt(1, entry.oid);
        }
        BindString(insert, 2, entry.name);
        BindString(insert, 3, entry.address);
        insert.BindInt(4, entry.type);
        insert.BindInt(5, entry.subType);
        BindString(insert, 6, entry.getCommunity);
        BindString(insert, 7, entry.setCommunity);
        insert.Step();
        if (insert.ConstraintFailed()) {
            why = "the server '" + entry.name + "' cannot be stored: its name or id is taken";
            return false;
        }
        // The id is known only after the insert, so the range is checked here and returning false
        // undoes the new row. With 2147483647 in use, the next id 2147483648 is refused.
        const long long id = connection.LastInsertRowId();
        if (id <= 0 || id > std::numeric_limits<std::int32_t>::max()) {
            why = "no object id above the highest in use fits 32 bits; give one with --oid";
            return false;
        }
        entry.oid = static_cast<std::int32_t>(id);
        return true;
    });
}

bool RemoveServer(const std::string& name, int& memberships) {
    // Set before the lookup so that an unknown name reports 0.
    memberships = 0;
    return InTransaction([&](Connection& connection) {
        Statement find(connection, "SELECT oId FROM zent_server WHERE name = ?1");
        BindString(find, 1, name);
        if (!find.Step()) {
            return false;
        }
        const long long oid = find.ColumnInt(0);
        Statement members(connection, "DELETE FROM application_object WHERE oId = ?1");
        members.BindInt(1, oid);
        members.Step();
        // Must be read before the next DELETE runs, because the count belongs to the latest
        // change.
        memberships = connection.Changes();
        Statement server(connection, "DELETE FROM zent_server WHERE oId = ?1");
        server.BindInt(1, oid);
        server.Step();
        return true;
    });
}

std::vector<ServerEntry> ListServers() {
    // Declared before the statement, so it is released after the statement is destroyed.
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    Statement all(*connection,
                  "SELECT oId, name, address, type, subType, getCommunity, setCommunity "
                  "FROM zent_server ORDER BY oId");
    std::vector<ServerEntry> servers;
    while (all.Step()) {
        ServerEntry entry;
        entry.oid = static_cast<std::int32_t>(all.ColumnInt(0));
        entry.name = ColumnString(all, 1);
        entry.address = ColumnString(all, 2);
        entry.type = static_cast<SHORT>(all.ColumnInt(3));
        entry.subType = static_cast<SHORT>(all.ColumnInt(4));
        entry.getCommunity = ColumnString(all, 5);
        entry.setCommunity = ColumnString(all, 6);
        servers.push_back(std::move(entry));
    }
    return servers;
}

}  // namespace dbstore
