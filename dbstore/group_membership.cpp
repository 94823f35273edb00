/*
 * Adds, removes and lists the rows that tie objects to application groups, and clears rows whose
 * group is gone. Each exported function takes the shared default connection and throws DbError if
 * it can't be opened. The two functions that need several statements to agree wrap them in a
 * transaction, rolled back on any exception; the other two run a single statement. Change counts
 * belong to the connection, so they're read straight after the statement they describe.
 */
#include "dbstore/group_membership.h"

#include "dbstore/connection.h"
#include "dbstore/default_connection.h"

namespace dbstore {

namespace {

// Selects a constant, since only the presence of a row matters; Step returns true when one is
// found.
bool GroupExists(Connection& connection, std::int32_t groupId) {
    Statement group(connection, "SELECT 1 FROM application_group WHERE applGroupId = ?1");
    group.BindInt(1, groupId);
    return group.Step();
}

}  // namespace

MembershipOutcome ApplyMembership(std::int32_t groupId, const std::vector<std::int32_t>& members,
                                  const std::vector<std::int32_t>& nonMembers) {
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    MembershipOutcome outcome;
    // BEGIN IMMEDIATE: the group is checked and written under the one write lock, so a
    // deinstall cannot remove it in between and leave rows of a group that is gone.
    connection->BeginTransaction();
    try {
        outcome.groupExists = GroupExists(*connection, groupId);
        if (outcome.groupExists) {
            // The unique index on (group, object) makes an existing row a no-op.
            Statement insert(*connection,
                             "INSERT OR IGNORE INTO application_object (applGroupId, oId) "
                             "VALUES (?1, ?2)");
            // An id listed twice is reported once: with members {7, 7} and no row for 7, the first
            // insert changes one row and the second none, so joined is {7}.
            for (const std::int32_t oid : members) {
                insert.Reset();
                insert.BindInt(1, groupId);
                insert.BindInt(2, oid);
                insert.Step();
                if (connection->Changes() > 0) {
                    outcome.joined.push_back(oid);
                }
            }
            Statement remove(*connection,
                             "DELETE FROM application_object WHERE applGroupId = ?1 AND oId = ?2");
            // Removals run after the inserts, so an id in both lists ends without a row.
            for (const std::int32_t oid : nonMembers) {
                remove.Reset();
                remove.BindInt(1, groupId);
                remove.BindInt(2, oid);
                remove.Step();
                if (connection->Changes() > 0) {
                    outcome.left.push_back(oid);
                }
            }
        }
        connection->Commit();
    } catch (...) {
        // Rollback is noexcept, so the exception being handled reaches the caller unchanged.
        connection->Rollback();
        throw;
    }
    return outcome;
}

std::map<std::int32_t, std::vector<std::int32_t>> ReadMembership() {
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    Statement all(*connection,
                  "SELECT applGroupId, oId FROM application_object ORDER BY applGroupId, oId");
    std::map<std::int32_t, std::vector<std::int32_t>> members;
    // Groups without rows get no key in the map; the query's ORDER BY is what keeps each list
    // ascending.
    while (all.Step()) {
        members[static_cast<std::int32_t>(all.ColumnInt(0))].push_back(
            static_cast<std::int32_t>(all.ColumnInt(1)));
    }
    return members;
}

std::map<std::int32_t, int> DropMembershipOfMissingGroups(bool dryRun) {
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    std::map<std::int32_t, int> dropped;
    // Taken even for a dry run. The write lock keeps other connections from changing rows between
    // the count and the delete, so the counts returned match what is removed.
    connection->BeginTransaction();
    try {
        Statement orphans(
            *connection,
            "SELECT applGroupId, count(*) FROM application_object WHERE applGroupId "
            "NOT IN (SELECT applGroupId FROM application_group) GROUP BY applGroupId");
        while (orphans.Step()) {
            dropped[static_cast<std::int32_t>(orphans.ColumnInt(0))] =
                static_cast<int>(orphans.ColumnInt(1));
        }
        if (!dryRun && !dropped.empty()) {
            // The condition must stay the same as in the counting query above, or the returned
            // counts would no longer describe the deleted rows.
            connection->Exec(
                "DELETE FROM application_object WHERE applGroupId NOT IN "
                "(SELECT applGroupId FROM application_group)",
                "drop the rows of groups that are gone");
        }
        connection->Commit();
    } catch (...) {
        connection->Rollback();
        throw;
    }
    return dropped;
}

int DropMembershipIfGroupGone(std::int32_t groupId) {
    std::shared_ptr<Connection> connection = AcquireDefaultConnection();
    // One statement: the check and the delete see the same state of the group table.
    Statement remove(*connection,
                     "DELETE FROM application_object WHERE applGroupId = ?1 AND NOT EXISTS "
                     "(SELECT 1 FROM application_group WHERE applGroupId = ?1)");
    remove.BindInt(1, groupId);
    remove.Step();
    return connection->Changes();
}

}  // namespace dbstore
