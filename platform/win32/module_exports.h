// The names a module file exports, read from the file itself without loading it: what a
// console binding by name can find there.
#pragma once

#include <string>
#include <vector>

struct ZentModuleExport {
    std::string name;      // as the loader matches it
    std::string readable;  // a decorated C++ name decoded for people; else the name itself
    bool function = false;
};

// Reads the exported names of the module file at host path `hostPath`, sorted by name and
// each once: defined symbols of global or weak binding and default or protected
// visibility. The file is untrusted: every offset and size is checked against the file,
// and anything else is refused with *error saying why (not a module file of this
// machine's kind, no dynamic symbol table, a broken table, unreadable). Files above
// 256 MiB are refused. Thread-safe; keeps nothing.
bool ZentReadModuleExports(const std::string& hostPath, std::vector<ZentModuleExport>* exports,
                           std::string* error);

// Checks that the module file at `hostPath` holds everything its own headers say it
// holds: the program header table, the file range of every program header and the section
// header table. A file cut short (an interrupted copy) would otherwise be mapped as it is
// and fault when the loader touches a page beyond its end. Reads the headers only. True
// for a complete file and for what is no module of this machine's kind (the loader then
// gives its own reason); false with *error saying "not a complete shared object: the file
// has N bytes, its headers need M" or why the file cannot be read.
bool ZentModuleFileComplete(const std::string& hostPath, std::string* error);

// As ZentModuleFileComplete, over the bytes of a whole module file already in memory.
bool ZentModuleImageComplete(const std::string& image, std::string* error);

// As ZentReadModuleExports, over the bytes of a module file already in memory.
bool ZentParseModuleExports(const std::string& image, std::vector<ZentModuleExport>* exports,
                            std::string* error);
