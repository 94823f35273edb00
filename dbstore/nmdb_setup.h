// CNmDb3Setup: keeps the default database connection open while it exists.
#pragma once

#include "platform/win32/windef.h"

// The connection set-up of the database layer. While at least one CNmDb3Setup exists, the
// default connection, once opened by a table's SetPartitionMain, stays open between table
// objects; when the last one is destroyed, the connection closes as soon as no table object
// uses it any more (right away when none does).
//
// Constructing one never opens the database and never throws: a failure to open shows at
// the first SetPartitionMain, as its status. Any number may exist at once; they are counted.
// The flag is kept for callers that pass one (the install passes 1); it changes nothing.
class ZENT_EXPORT CNmDb3Setup {
  public:
    explicit CNmDb3Setup(int flag = 1);
    ~CNmDb3Setup();
    CNmDb3Setup(const CNmDb3Setup&) = delete;
    CNmDb3Setup& operator=(const CNmDb3Setup&) = delete;

    int GetFlag() const { return flag_; }

  private:
    int flag_;
};
