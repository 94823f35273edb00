/*
 * Builds small ELF shared-object images as byte strings, in 32-bit or 64-bit form. Image computes
 * the offsets first and then appends the parts in exactly that order; WithSegment takes a finished
 * image, points its header at the end and appends one program header there. Put writes host memory
 * as it lies, so the little-endian mark in the header holds only on a little-endian host.
 */
#include "tests/support/elf_image.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace zent_test {

namespace {

template <typename T>
void Put(std::string& image, const T& value) {
    image.append(reinterpret_cast<const char*>(&value), sizeof value);
}

struct Symbol {
    const char* name;
    unsigned char bind;
    unsigned char type;
    unsigned char visibility;
    std::uint16_t section;
};

// Section 1 is merely an existing index, which makes a symbol defined; SHN_UNDEF makes it an
// import.
const Symbol kSymbols[] = {
    {"ZENTIsMyType", STB_GLOBAL, STT_FUNC, STV_DEFAULT, 1},
    {"_ZN5extra6HelperEi", STB_GLOBAL, STT_FUNC, STV_DEFAULT, 1},
    {"table", STB_WEAK, STT_OBJECT, STV_PROTECTED, 1},
    {"imported", STB_GLOBAL, STT_FUNC, STV_DEFAULT, SHN_UNDEF},
    {"hidden", STB_GLOBAL, STT_FUNC, STV_HIDDEN, 1},
    {"local", STB_LOCAL, STT_FUNC, STV_DEFAULT, 1},
};

// Header, then the names, then the symbols, then four section headers: none, .dynsym,
// .dynstr and .shstrtab.
template <typename Ehdr, typename Shdr, typename Sym, unsigned char Class>
std::string Image(unsigned char (*info)(unsigned char, unsigned char)) {
    // Offset 0 must be an empty name, so the table starts with a zero byte. ZENTIsMyType lands at
    // 1 and, being 12 characters plus a terminator, puts the next name at 14.
    std::string names(1, '\0');
    std::vector<std::uint32_t> offsets;
    for (const Symbol& s : kSymbols) {
        offsets.push_back(static_cast<std::uint32_t>(names.size()));
        names += s.name;
        names += '\0';
    }
    // The explicit length keeps the embedded zero bytes, the first of which would end a plain C
    // string. The names start at 1, 9 and 17, the sh_name values used below.
    const std::string sectionNames = std::string("\0.dynsym\0.dynstr\0.shstrtab\0", 27);
    const std::size_t namesAt = sizeof(Ehdr);
    const std::size_t symbolsAt = namesAt + names.size() + sectionNames.size();
    // One more than the table, for the empty symbol that ELF reserves at index 0.
    const std::size_t symbolCount = std::size(kSymbols) + 1;
    const std::size_t sectionsAt = symbolsAt + symbolCount * sizeof(Sym);

    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = Class;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Ehdr);
    header.e_shoff = sectionsAt;
    header.e_shentsize = sizeof(Shdr);
    header.e_shnum = 4;
    header.e_shstrndx = 3;

    std::string image;
    Put(image, header);
    image += names;
    image += sectionNames;
    Put(image, Sym{});
    for (std::size_t n = 0; n < std::size(kSymbols); ++n) {
        Sym symbol{};
        symbol.st_name = offsets[n];
        symbol.st_info = info(kSymbols[n].bind, kSymbols[n].type);
        symbol.st_other = kSymbols[n].visibility;
        symbol.st_shndx = kSymbols[n].section;
        Put(image, symbol);
    }
    Put(image, Shdr{});
    Shdr dynsym{};
    dynsym.sh_name = 1;
    dynsym.sh_type = SHT_DYNSYM;
    dynsym.sh_offset = symbolsAt;
    dynsym.sh_size = symbolCount * sizeof(Sym);
    // Section index of .dynstr, where the st_name offsets are resolved.
    dynsym.sh_link = 2;
    dynsym.sh_entsize = sizeof(Sym);
    Put(image, dynsym);
    Shdr dynstr{};
    dynstr.sh_name = 9;
    dynstr.sh_type = SHT_STRTAB;
    dynstr.sh_offset = namesAt;
    dynstr.sh_size = names.size();
    Put(image, dynstr);
    Shdr shstrtab{};
    shstrtab.sh_name = 17;
    shstrtab.sh_type = SHT_STRTAB;
    shstrtab.sh_offset = namesAt + names.size();
    shstrtab.sh_size = sectionNames.size();
    Put(image, shstrtab);
    return image;
}

template <typename Ehdr, typename Phdr>
std::string WithSegment(std::string image, std::uint64_t beyondEnd) {
    Ehdr header;
    // Copied out and back because string storage promises no alignment for an ELF header.
    std::memcpy(&header, image.data(), sizeof header);
    header.e_phoff = image.size();
    header.e_phentsize = sizeof(Phdr);
    header.e_phnum = 1;
    std::memcpy(image.data(), &header, sizeof header);
    Phdr load{};
    load.p_type = PT_LOAD;
    load.p_flags = PF_R;
    // With p_offset left 0 the range starts at the first byte. sizeof(Phdr) is added because that
    // header is appended only below; beyondEnd 0 then stops exactly at the end of the file.
    load.p_filesz = static_cast<decltype(load.p_filesz)>(image.size() + sizeof(Phdr) + beyondEnd);
    load.p_memsz = load.p_filesz;
    Put(image, load);
    return image;
}

unsigned char Info64(unsigned char bind, unsigned char type) {
    return ELF64_ST_INFO(bind, type);
}

unsigned char Info32(unsigned char bind, unsigned char type) {
    return ELF32_ST_INFO(bind, type);
}

}  // namespace

std::string ElfImageWithSymbols(bool elf64) {
    return elf64 ? Image<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, ELFCLASS64>(&Info64)
                 : Image<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, ELFCLASS32>(&Info32);
}

std::string ElfImageWithSegment(bool elf64, std::uint64_t beyondEnd) {
    return elf64 ? WithSegment<Elf64_Ehdr, Elf64_Phdr>(ElfImageWithSymbols(true), beyondEnd)
                 : WithSegment<Elf32_Ehdr, Elf32_Phdr>(ElfImageWithSymbols(false), beyondEnd);
}

}  // namespace zent_test
