#include "platform/win32/module_exports.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <cxxabi.h>
#include <elf.h>

namespace {

constexpr std::uint64_t kMaxModuleSize = 256ull << 20;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kHostData = ELFDATA2LSB;
#else
constexpr unsigned char kHostData = ELFDATA2MSB;
#endif

struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    static unsigned char Bind(unsigned char info) { return ELF32_ST_BIND(info); }
    static unsigned char Type(unsigned char info) { return ELF32_ST_TYPE(info); }
};

struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static unsigned char Bind(unsigned char info) { return ELF64_ST_BIND(info); }
    static unsigned char Type(unsigned char info) { return ELF64_ST_TYPE(info); }
};

// True when [offset, offset + size) lies inside a file of `fileSize` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Copies a record out of the file image: the image's bytes carry no alignment promise.
template <typename T>
T Read(const std::string& image, std::uint64_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

// The end of [offset, offset + size), saturated: a crafted header cannot wrap around.
std::uint64_t End(std::uint64_t offset, std::uint64_t size) {
    return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

// The program header table of a module, as the header places it: where it starts and
// how many bytes it takes when its entries have this class's size (0 otherwise, and then
// the entries are not read).
struct ProgramTable {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end = 0;  // as the header says, whatever the entry size
};

template <typename E>
ProgramTable ProgramTableOf(const typename E::Ehdr& header) {
    ProgramTable table;
    table.offset = header.e_phoff;
    table.end = End(header.e_phoff, std::uint64_t{header.e_phnum} * header.e_phentsize);
    if (header.e_phentsize == sizeof(typename E::Phdr)) {
        // At most 65535 entries of a few dozen bytes each.
        table.length = std::uint64_t{header.e_phnum} * sizeof(typename E::Phdr);
    }
    return table;
}

// How long the file must be for everything its headers place in it. `programs` holds the
// program header table's bytes, or is empty when they could not be read (the table then
// lies beyond the file, which is enough to tell).
template <typename E>
std::uint64_t NeededLength(const typename E::Ehdr& header, const std::string& programs) {
    std::uint64_t needed = sizeof header;
    if (header.e_phnum != 0) {
        needed = std::max(needed, ProgramTableOf<E>(header).end);
        for (std::uint64_t at = 0; at + sizeof(typename E::Phdr) <= programs.size();
             at += sizeof(typename E::Phdr)) {
            const auto program = Read<typename E::Phdr>(programs, at);
            needed = std::max(needed, End(program.p_offset, program.p_filesz));
        }
    }
    if (header.e_shoff != 0) {
        // With more sections than the header's field holds, the count is in the first
        // section header: that one at least must be there.
        const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : 1;
        needed = std::max(needed, End(header.e_shoff, count * header.e_shentsize));
    }
    return needed;
}

// Whether a module file of `fileLength` bytes is complete, from its header and its
// program header table (read by `readTable`, which gets the table's place and returns its
// bytes or "" when it cannot); see ZentModuleFileComplete.
template <typename E, typename ReadTable>
bool Complete(const typename E::Ehdr& header, std::uint64_t fileLength, ReadTable readTable,
              std::string* error) {
    const ProgramTable table = ProgramTableOf<E>(header);
    const std::string programs = header.e_phnum != 0 && table.length != 0 && table.end <= fileLength
                                     ? readTable(table)
                                     : std::string();
    const std::uint64_t needed = NeededLength<E>(header, programs);
    if (needed <= fileLength) {
        return true;
    }
    *error = "not a complete shared object: the file has " + std::to_string(fileLength) +
             " bytes, its headers need " + std::to_string(needed);
    return false;
}

// The class of a module of this machine's kind that `start` (the first bytes of a file)
// begins, or ELFCLASSNONE.
unsigned char HostModuleClass(const std::string& start) {
    if (start.size() < EI_NIDENT || std::memcmp(start.data(), ELFMAG, SELFMAG) != 0 ||
        static_cast<unsigned char>(start[EI_DATA]) != kHostData) {
        return ELFCLASSNONE;
    }
    const unsigned char elfClass = static_cast<unsigned char>(start[EI_CLASS]);
    return elfClass == ELFCLASS64 || elfClass == ELFCLASS32 ? elfClass : ELFCLASSNONE;
}

// Completeness of a module held whole in memory.
template <typename E>
bool ImageComplete(const std::string& image, std::string* error) {
    if (image.size() < sizeof(typename E::Ehdr)) {
        *error = "not a complete shared object: the file has " + std::to_string(image.size()) +
                 " bytes, its headers need " + std::to_string(sizeof(typename E::Ehdr));
        return false;
    }
    const auto readTable = [&](const ProgramTable& table) {
        return image.substr(static_cast<std::size_t>(table.offset),
                            static_cast<std::size_t>(table.length));
    };
    return Complete<E>(Read<typename E::Ehdr>(image, 0), image.size(), readTable, error);
}

// Completeness of a module file, reading its header and program header table only.
template <typename E>
bool FileComplete(std::ifstream& in, const std::string& start, std::uint64_t fileLength,
                  std::string* error) {
    if (start.size() < sizeof(typename E::Ehdr)) {
        *error = "not a complete shared object: the file has " + std::to_string(fileLength) +
                 " bytes, its headers need " + std::to_string(sizeof(typename E::Ehdr));
        return false;
    }
    const auto readTable = [&](const ProgramTable& table) {
        std::string bytes(static_cast<std::size_t>(table.length), '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(table.offset), std::ios::beg);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            return std::string();
        }
        return bytes;
    };
    return Complete<E>(Read<typename E::Ehdr>(start, 0), fileLength, readTable, error);
}

std::string Readable(const std::string& name) {
    if (name.rfind("_Z", 0) != 0) {
        return name;
    }
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> decoded(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && decoded ? std::string(decoded.get()) : name;
}

bool Exported(unsigned char bind, unsigned char type, unsigned char other, std::uint16_t section) {
    const bool globalBind = bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE;
    const unsigned char visibility = other & 0x3;
    const bool visible = visibility == STV_DEFAULT || visibility == STV_PROTECTED;
    // SHN_ABS symbols are the names of version nodes, not things one can bind to.
    const bool defined = section != SHN_UNDEF && section != SHN_ABS;
    const bool bindable = type != STT_SECTION && type != STT_FILE;
    return globalBind && visible && defined && bindable;
}

template <typename E>
bool ReadExports(const std::string& image, std::vector<ZentModuleExport>* exports,
                 std::string* error) {
    const std::uint64_t size = image.size();
    if (!Inside(0, sizeof(typename E::Ehdr), size)) {
        *error = "the file is too short for a module header";
        return false;
    }
    const auto header = Read<typename E::Ehdr>(image, 0);
    if (header.e_shentsize != sizeof(typename E::Shdr) || header.e_shnum == 0 ||
        !Inside(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(typename E::Shdr), size)) {
        *error = "the module has no readable section table";
        return false;
    }
    auto section = [&](std::uint64_t index) {
        return Read<typename E::Shdr>(image, header.e_shoff + index * sizeof(typename E::Shdr));
    };
    for (std::uint64_t n = 0; n < header.e_shnum; ++n) {
        const auto symbols = section(n);
        if (symbols.sh_type != SHT_DYNSYM) {
            continue;
        }
        if (symbols.sh_entsize != sizeof(typename E::Sym) ||
            !Inside(symbols.sh_offset, symbols.sh_size, size) || symbols.sh_link == 0 ||
            symbols.sh_link >= header.e_shnum) {
            *error = "the dynamic symbol table is broken";
            return false;
        }
        const auto strings = section(symbols.sh_link);
        if (strings.sh_type != SHT_STRTAB || !Inside(strings.sh_offset, strings.sh_size, size)) {
            *error = "the dynamic symbol names are broken";
            return false;
        }
        const std::uint64_t count = symbols.sh_size / sizeof(typename E::Sym);
        for (std::uint64_t s = 1; s < count; ++s) {  // entry 0 is the null symbol
            const auto symbol =
                Read<typename E::Sym>(image, symbols.sh_offset + s * sizeof(typename E::Sym));
            if (!Exported(E::Bind(symbol.st_info), E::Type(symbol.st_info), symbol.st_other,
                          symbol.st_shndx)) {
                continue;
            }
            if (symbol.st_name >= strings.sh_size) {
                *error = "a dynamic symbol's name lies outside its name table";
                exports->clear();
                return false;
            }
            // Bounded by the table: a name without its NUL ends where the table ends.
            const char* start = image.data() + strings.sh_offset + symbol.st_name;
            const std::size_t room = strings.sh_size - symbol.st_name;
            std::string name(start, strnlen(start, room));
            if (name.empty()) {
                continue;
            }
            ZentModuleExport entry;
            entry.readable = Readable(name);
            entry.name = std::move(name);
            entry.function =
                E::Type(symbol.st_info) == STT_FUNC || E::Type(symbol.st_info) == STT_GNU_IFUNC;
            exports->push_back(std::move(entry));
        }
        std::sort(
            exports->begin(), exports->end(),
            [](const ZentModuleExport& a, const ZentModuleExport& b) { return a.name < b.name; });
        exports->erase(std::unique(exports->begin(), exports->end(),
                                   [](const ZentModuleExport& a, const ZentModuleExport& b) {
                                       return a.name == b.name;
                                   }),
                       exports->end());
        return true;
    }
    *error = "the module has no dynamic symbol table";
    return false;
}

}  // namespace

bool ZentReadModuleExports(const std::string& hostPath, std::vector<ZentModuleExport>* exports,
                           std::string* error) {
    exports->clear();
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        *error = "cannot open " + hostPath;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || static_cast<std::uint64_t>(length) > kMaxModuleSize) {
        *error = length < 0 ? "cannot read " + hostPath : hostPath + " is larger than 256 MiB";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::string image(static_cast<std::size_t>(length), '\0');
    if (!in.read(image.data(), length)) {
        *error = "cannot read " + hostPath;
        return false;
    }
    return ZentParseModuleExports(image, exports, error);
}

bool ZentModuleFileComplete(const std::string& hostPath, std::string* error) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        *error = "cannot open " + hostPath;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) {
        *error = "cannot read " + hostPath;
        return false;
    }
    const std::uint64_t fileLength = static_cast<std::uint64_t>(length);
    std::string start(
        static_cast<std::size_t>(std::min<std::uint64_t>(fileLength, sizeof(Elf64_Ehdr))), '\0');
    in.seekg(0, std::ios::beg);
    if (!in.read(start.data(), static_cast<std::streamsize>(start.size()))) {
        *error = "cannot read " + hostPath;
        return false;
    }
    switch (HostModuleClass(start)) {
        case ELFCLASS64:
            return FileComplete<Elf64>(in, start, fileLength, error);
        case ELFCLASS32:
            return FileComplete<Elf32>(in, start, fileLength, error);
        default:
            return true;
    }
}

bool ZentModuleImageComplete(const std::string& image, std::string* error) {
    switch (HostModuleClass(image)) {
        case ELFCLASS64:
            return ImageComplete<Elf64>(image, error);
        case ELFCLASS32:
            return ImageComplete<Elf32>(image, error);
        default:
            return true;
    }
}

bool ZentParseModuleExports(const std::string& image, std::vector<ZentModuleExport>* exports,
                            std::string* error) {
    exports->clear();
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        *error = "not a module file (no ELF header)";
        return false;
    }
    if (static_cast<unsigned char>(image[EI_DATA]) != kHostData) {
        *error = "a module for a machine of the other byte order";
        return false;
    }
    switch (static_cast<unsigned char>(image[EI_CLASS])) {
        case ELFCLASS64:
            return ReadExports<Elf64>(image, exports, error);
        case ELFCLASS32:
            return ReadExports<Elf32>(image, exports, error);
        default:
            *error = "an ELF file of unknown class";
            return false;
    }
}
