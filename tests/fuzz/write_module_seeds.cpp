// Writes the seed corpus of fuzz_module_exports: small module images with a dynamic symbol
// table (defined, undefined, hidden and local symbols, and a C++ name), in both ELF classes,
// so that the fuzzer starts from files the reader accepts.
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
    const std::pair<const char*, std::string> seeds[] = {
        {"elf64", zent_test::ElfImageWithSymbols(true)},
        {"elf32", zent_test::ElfImageWithSymbols(false)},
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
