/*
 * Picks the look-up call from the form of the host text and passes on the platform's own entry,
 * not a copy.
 */
#include "nms/settings/resolve_host.h"

#include <cctype>

namespace {

bool HasLetter(const char* text) {
    for (; *text != '\0'; ++text) {
        if (std::isalpha(static_cast<unsigned char>(*text))) {
            return true;
        }
    }
    return false;
}

}  // namespace

const hostent* nms_resolve_host(const char* host) {
    if (HasLetter(host)) {
        return gethostbyname(host);
    }
    const ULONG address = inet_addr(host);
    if (address == INADDR_NONE) {
        return nullptr;
    }
    if (const hostent* found =
            gethostbyaddr(reinterpret_cast<const char*>(&address), sizeof address, AF_INET)) {
        return found;
    }
    return gethostbyname(host);
}
