// File access behind the profile functions: locked, atomic read-modify-write. Internal to the
// platform.
#pragma once

#include <functional>
#include <string>

namespace zent_profile {

// Edits the file at host path `path` under an exclusive lock held across the read and the
// write (a lock on the file's directory, so it survives the file being replaced and leaves
// no file behind). The lock is waited for at most 5 seconds. `edit` receives
// the current text (empty when the file is missing) and whether the file exists; it
// returns false to abandon the update without writing, and leaves `*write` false when
// nothing needs writing. The new text replaces the file atomically (a temporary file
// beside it, then rename), keeping the file's permissions.
// Returns false when the file or its directory is not writable, the lock stays taken
// longer than its wait, the file is no regular file or is larger than
// ZENT_PROFILE_FILE_MAX_BYTES, or any step fails; the file is then unchanged.
bool UpdateFile(const std::string& path,
                const std::function<bool(std::string& text, bool exists, bool* write)>& edit);

}  // namespace zent_profile
