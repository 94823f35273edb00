// The built plug-in file: what its dynamic symbol table offers to whoever loads it.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/plugins/gtypetessa/plugin_loader.h"

namespace tessa_test {
namespace {

// The names the file defines in its dynamic symbol table with global or weak binding:
// what a loader can bind to.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    // A file that can't be opened leaves the vector empty, so the size check below reports it as a
    // failure instead of reading a header that isn't there.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        ADD_FAILURE() << "not an ELF file: " << path;
        return names;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    // Section headers are copied out because the byte buffer promises no alignment for an
    // Elf64_Shdr. The step is the header size the file itself states, e_shentsize.
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        std::memcpy(&s, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) {
            continue;
        }
        // In a dynamic symbol section sh_link is the index of the string table that holds the
        // symbols' names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= symbols.sh_size;
             off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + symbols.sh_offset + off, sizeof sym);
            const int binding = ELF64_ST_BIND(sym.st_info);
            // An undefined entry is something the plug-in imports, and a local one can't be bound
            // from outside, so neither counts as offered.
            if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            // st_name is an offset into the string table, and the name runs from there to its NUL.
            names.insert(bytes.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(TessaExportsTest, ThePluginExportsExactlyZENTIsMyType) {
    EXPECT_EQ(DefinedDynamicSymbols(PluginPath()), std::set<std::string>{"ZENTIsMyType"});
}

TEST(TessaExportsTest, TheExportIsBoundByItsPlainName) {
    LoadedPlugin plugin(PluginPath());
    ASSERT_TRUE(plugin.ok());
    const HMODULE module = ZentLoadHostLibrary(PluginPath().c_str());
    ASSERT_NE(module, nullptr);
    // The mangled entries are AskTessa(HostMgt&) and the HostMgt constructor taking an int. Asking
    // the loader for them checks the same limit as the symbol table test, but through a real
    // lookup.
    for (const char* hidden : {"_Z11AskTessaR7HostMgt", "nms_snmp_request", "nms_config_get",
                               "_ZN7HostMgtC1Ei", "ZentAnswerProbe"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(GetProcAddress(module, hidden), nullptr);
    }
    FreeLibrary(module);
}

TEST(TessaExportsTest, AMissingPluginOrExportIsRefusedWithoutACrash) {
    LoadedPlugin missing("/nonexistent/gtypetessa.so");
    EXPECT_FALSE(missing.ok());
    const HMODULE module = ZentLoadHostLibrary(PluginPath().c_str());
    ASSERT_NE(module, nullptr);
    // One character longer than the real export, so a lookup that only compared the start of the
    // name would wrongly find it.
    EXPECT_EQ(GetProcAddress(module, "ZENTIsMyTypeX"), nullptr);
    FreeLibrary(module);
}

}  // namespace
}  // namespace tessa_test
