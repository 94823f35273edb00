// Group membership: the group-object rows that say which servers belong to which application
// group, written as discovery finds them. Each change of one group is one transaction, so
// that a reader, a concurrent writer or a crash sees the group either as before or as after.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/win32/windef.h"

namespace dbstore {

// What one group's transaction changed.
struct MembershipOutcome {
    bool groupExists = false;          // false: the group was gone, nothing was written
    std::vector<std::int32_t> joined;  // object ids given a row by this transaction
    std::vector<std::int32_t> left;    // object ids whose row this transaction removed
};

// In one transaction: when the group `groupId` still exists, adds a row for every object id
// of `members` that has none and removes the row of every object id of `nonMembers` that
// has one. Object ids in neither list keep what they have. The outcome names only what this
// transaction itself changed, so two writers racing on one group never both report a row.
// Throws DbError when the database fails; the transaction is then rolled back.
ZENT_EXPORT MembershipOutcome ApplyMembership(std::int32_t groupId,
                                              const std::vector<std::int32_t>& members,
                                              const std::vector<std::int32_t>& nonMembers);

// Every group-object row, as object ids by group id, each list in ascending order.
ZENT_EXPORT std::map<std::int32_t, std::vector<std::int32_t>> ReadMembership();

// Removes the group-object rows of every group id that names no group, in one transaction
// (with `dryRun`, only counts them). Returns the number of rows by group id.
ZENT_EXPORT std::map<std::int32_t, int> DropMembershipOfMissingGroups(bool dryRun);

// Removes the group-object rows of `groupId` if that group no longer exists; returns the
// number removed (0 while the group exists: its rows are its own then).
ZENT_EXPORT int DropMembershipIfGroupGone(std::int32_t groupId);

}  // namespace dbstore
