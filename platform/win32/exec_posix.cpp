#include "platform/win32/exec.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

// The mappings are read afresh on every call: libraries come and go with
// LoadLibraryA/FreeLibrary, and a cached answer could bless the code of an unloaded one.
BOOL IsBadCodePtr(FARPROC proc) {
    const auto address = reinterpret_cast<std::uintptr_t>(proc);
    if (address == 0) {
        return TRUE;
    }
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return TRUE;
    }
    BOOL bad = TRUE;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        // A line longer than the buffer leaves its tail for the next read; drop the tail.
        if (std::strchr(line, '\n') == nullptr) {
            int c;
            while ((c = std::fgetc(maps)) != EOF && c != '\n') {
            }
        }
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, perms) != 3) {
            continue;
        }
        if (address >= start && address < end) {
            bad = perms[2] == 'x' ? FALSE : TRUE;
            break;
        }
    }
    std::fclose(maps);
    return bad;
}
