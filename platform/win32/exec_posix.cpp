#include "platform/win32/exec.h"

#include <link.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

struct CodeQuery {
    std::uintptr_t address;
    bool found;
};

// Looks for the address in the executable segments of the program and of every library
// loaded now. The loader's own list is consulted afresh on every call (libraries come and
// go with LoadLibraryA/FreeLibrary), so the code of an unloaded library is never blessed.
int VisitLoadedObject(dl_phdr_info* info, std::size_t, void* data) {
    auto* query = static_cast<CodeQuery*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (query->address >= start && query->address - start < segment.p_memsz) {
            query->found = true;
            return 1;
        }
    }
    return 0;
}

// Code outside any loaded object (generated at run time) is found only in the kernel's
// list of mappings, which is slower to read.
BOOL NotInExecutableMapping(std::uintptr_t address) {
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

}  // namespace

BOOL IsBadCodePtr(FARPROC proc) {
    const auto address = reinterpret_cast<std::uintptr_t>(proc);
    if (address == 0) {
        return TRUE;
    }
    CodeQuery query{address, false};
    dl_iterate_phdr(&VisitLoadedObject, &query);
    return query.found ? FALSE : NotInExecutableMapping(address);
}
