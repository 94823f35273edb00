// Small module images made in memory: a header, a dynamic symbol table with its names, and
// the section headers that point at them. Enough for the reader of exported names, never
// enough to load.
#pragma once

#include <cstdint>
#include <string>

namespace zent_test {

// An image with these dynamic symbols: ZENTIsMyType (global function), _ZN5extra6HelperEi
// (global function, a C++ name), table (weak, protected object), imported (undefined),
// hidden (hidden visibility) and local (local binding). elf64 false gives the 32-bit class.
std::string ElfImageWithSymbols(bool elf64);

// The same image with a program header table at its end, holding one loadable segment that
// covers the whole file and `beyondEnd` bytes more (0: exactly the file).
std::string ElfImageWithSegment(bool elf64, std::uint64_t beyondEnd);

}  // namespace zent_test
