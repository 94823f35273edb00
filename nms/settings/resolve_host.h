// How the services look a host up: by name when its text holds a letter, else by dotted
// address, falling back to the name look-up, which also takes dotted text.
#pragma once

#include "platform/winsock/winsock.h"

// The host entry for `host`, or null when it cannot be found. The entry lives in the
// platform's look-up storage until the calling thread's next look-up.
const hostent* nms_resolve_host(const char* host);
