#include "dbstore/nmdb_error.h"

#include <utility>

namespace dbstore {

DbError::DbError(std::string message, int sqliteCode)
    : message_(std::move(message)), sqliteCode_(sqliteCode) {}

}  // namespace dbstore
