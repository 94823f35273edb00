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

// As ZentReadModuleExports, over the bytes of a module file already in memory.
bool ZentParseModuleExports(const std::string& image, std::vector<ZentModuleExport>* exports,
                            std::string* error);
