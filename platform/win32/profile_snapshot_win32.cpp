// On Windows the profile functions are the system's, which read the files as they are at
// each call; a snapshot there marks a call's extent and changes nothing.
#include "platform/win32/profile_snapshot.h"

ProfileSnapshot::ProfileSnapshot() = default;
ProfileSnapshot::~ProfileSnapshot() = default;
