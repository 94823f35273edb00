// Writes the seed corpus of fuzz_module_exports: small module images with a dynamic symbol
// table (defined, undefined, hidden and local symbols, and a C++ name), in both ELF classes,
// so that the fuzzer starts from files the reader accepts; and the same with a loadable
// segment, whole, cut short and reaching past the end, for the length check.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "tests/support/elf_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string segment64 = zent_test::ElfImageWithSegment(true, 0);
    const std::string segment32 = zent_test::ElfImageWithSegment(false, 0);
    const std::pair<const char*, std::string> seeds[] = {
        {"elf64", zent_test::ElfImageWithSymbols(true)},
        {"elf32", zent_test::ElfImageWithSymbols(false)},
        {"elf64-segment", segment64},
        {"elf32-segment", segment32},
        // Cut short, as an interrupted copy leaves a module: within the program header
        // table, and by one byte; and a segment that reaches past the end.
        {"elf64-segment-cut", segment64.substr(0, segment64.size() - 20)},
        {"elf32-segment-cut", segment32.substr(0, segment32.size() - 1)},
        {"elf64-segment-beyond", zent_test::ElfImageWithSegment(true, 4096)},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << bytes;
        if (!out) {
            std::cerr << "cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}
