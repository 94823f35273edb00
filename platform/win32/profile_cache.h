// Parsed profile files kept between reads. Settings are read through the profile functions
// on every call (a changed file takes effect at the next read), and some callers read the
// same file thousands of times a second; a file is parsed again only when it changed.
// Internal to the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/profile_text.h"

namespace zent_profile {

// The file at host path `path` as it is now, parsed; an empty text when it is missing,
// unreadable, no regular file, or larger than ZENT_PROFILE_FILE_MAX_BYTES. A file kept parsed is
// watched (file_watch_posix.h), and used again without a look at it while its watch is quiet.
// Otherwise whether it changed is told by its identity, size and time stamps; a file whose time
// stamps are too recent to tell two writes apart is read again and compared. *found (when given)
// tells whether a regular file was there. Safe from any thread.
//
// A read first takes the change notices queued since the last look (kLook), unless the
// caller's view of the files took them already (kTakenForTheView): a snapshot looks once.
enum class Notices { kLook, kTakenForTheView };
std::shared_ptr<const IniText> ReadIni(const std::string& path, bool* found = nullptr,
                                       Notices notices = Notices::kLook);

// Drops what is kept of `path`, after this process wrote it.
void ForgetIni(const std::string& path);

}  // namespace zent_profile
