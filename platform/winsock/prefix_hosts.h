// The machine's own hosts file, C:\WINDOWS\system32\drivers\etc\hosts in the prefix, as
// gethostbyname consults it before the system resolver. Internal to platform/winsock.
#pragma once

#include <memory>

#include "platform/winsock/hosts_table.h"

namespace zent_hosts {

// The hosts file of the current prefix as it is now, parsed; null when there is none to
// use. A file that is not a regular file, or is larger than ZENT_HOSTS_FILE_MAX_BYTES, is
// neither waited for nor read: it counts as no file, and names go to the system resolver.
//
// The parsed file is kept while the file stays unchanged (same identity, size and time
// stamps, and time stamps old enough to tell two writes apart), so look-ups do not read
// it again; a changed file is read at the next look-up. Safe from any number of threads:
// one of them reads a changed file while the others wait for it, and a table handed out
// stays valid for as long as its holder keeps it.
std::shared_ptr<const HostsTable> PrefixHostsTable();

}  // namespace zent_hosts
