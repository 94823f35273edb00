// Reading a module file's exported names without loading it, and the loader's reason for a
// failed load.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/module.h"
#include "platform/win32/module_exports.h"
#include "tests/support/elf_image.h"
#include "tests/support/temp_prefix.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Lists(const std::vector<ZentModuleExport>& exports, const std::string& name) {
    return std::any_of(exports.begin(), exports.end(),
                       [&](const ZentModuleExport& e) { return e.name == name; });
}

TEST(ModuleExportsTest, ListsTheDefinedExportsOfAModule) {
    std::vector<ZentModuleExport> exports;
    std::string error;
    ASSERT_TRUE(ZentReadModuleExports(ZENT_TEST_MODULE, &exports, &error)) << error;
    ASSERT_TRUE(Lists(exports, "ZentTestModuleAnswer"));
    for (const ZentModuleExport& e : exports) {
        SCOPED_TRACE(e.name);
        EXPECT_FALSE(e.name.empty());
        // Imports (the C library's functions the module calls) are not exports.
        EXPECT_NE(e.name, "__cxa_finalize");
    }
    const auto answer = std::find_if(exports.begin(), exports.end(), [](const ZentModuleExport& e) {
        return e.name == "ZentTestModuleAnswer";
    });
    EXPECT_TRUE(answer->function);
    EXPECT_EQ(answer->readable, "ZentTestModuleAnswer");
    EXPECT_TRUE(std::is_sorted(
        exports.begin(), exports.end(),
        [](const ZentModuleExport& a, const ZentModuleExport& b) { return a.name < b.name; }));
}

// What counts as an export: defined, global or weak, default or protected visibility; in
// both ELF classes.
TEST(ModuleExportsTest, ListsOnlyWhatAConsoleCanBindTo) {
    for (const bool elf64 : {true, false}) {
        SCOPED_TRACE(elf64 ? "64-bit" : "32-bit");
        std::vector<ZentModuleExport> exports;
        std::string error;
        ASSERT_TRUE(ZentParseModuleExports(zent_test::ElfImageWithSymbols(elf64), &exports, &error))
            << error;
        ASSERT_EQ(exports.size(), 3u);
        EXPECT_EQ(exports[0].name, "ZENTIsMyType");
        EXPECT_TRUE(exports[0].function);
        EXPECT_EQ(exports[1].name, "_ZN5extra6HelperEi");
        EXPECT_EQ(exports[1].readable, "extra::Helper(int)");
        EXPECT_EQ(exports[2].name, "table");
        EXPECT_FALSE(exports[2].function);
    }
    // The section headers come last: every shorter copy loses some of them and is refused,
    // never read past its end.
    const std::string image = zent_test::ElfImageWithSymbols(true);
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        std::vector<ZentModuleExport> exports;
        std::string error;
        EXPECT_FALSE(ZentParseModuleExports(image.substr(0, cut), &exports, &error)) << cut;
        EXPECT_TRUE(exports.empty());
    }
}

// Every cut or damaged copy of a real module is refused or read within its bounds; the
// reader never trusts an offset from the file.
TEST(ModuleExportsTest, RefusesDamagedFilesWithAReason) {
    zent_test::TempPrefix prefix;
    const std::string image = ReadFile(ZENT_TEST_MODULE);
    ASSERT_GT(image.size(), 1024u);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // part of the reason, or null when any reason will do
    } cases[] = {
        {"empty", "", "no ELF header"},
        {"text", "this is not a shared object", "no ELF header"},
        {"header only", image.substr(0, 64), "section table"},
        {"first half", image.substr(0, image.size() / 2), nullptr},
        {"last byte missing", image.substr(0, image.size() - 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = prefix.Path(std::string("cut-") + std::to_string(&c - cases));
        prefix.WriteFile(path, c.bytes);
        std::vector<ZentModuleExport> exports;
        std::string error;
        if (!ZentReadModuleExports(path, &exports, &error)) {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(exports.empty());
            if (c.error != nullptr) {
                EXPECT_NE(error.find(c.error), std::string::npos) << error;
            }
        }
    }
    // Bytes flipped all over the file: refused or read, never read out of bounds (the
    // sanitizer build watches this).
    for (std::size_t step = 7; step < 64; step += 9) {
        std::string damaged = image;
        for (std::size_t n = 16; n < damaged.size(); n += step * 13) {
            damaged[n] = static_cast<char>(damaged[n] ^ 0xA5);
        }
        const std::string path = prefix.Path("flipped-" + std::to_string(step));
        prefix.WriteFile(path, damaged);
        std::vector<ZentModuleExport> exports;
        std::string error;
        ZentReadModuleExports(path, &exports, &error);
    }
    std::vector<ZentModuleExport> exports;
    std::string error;
    EXPECT_FALSE(ZentReadModuleExports(prefix.Path("missing.so"), &exports, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(ModuleExportsTest, TheLastLoadErrorSaysWhyForTheCallingThread) {
    zent_test::TempPrefix prefix;
    prefix.WriteFile(prefix.Path("drive_c/notelf.dll"), "this is not a shared object");
    EXPECT_EQ(LoadLibraryA("C:\\notelf.dll"), nullptr);
    const std::string why = ZentLastLoadError();
    EXPECT_NE(why.find("notelf.dll"), std::string::npos) << why;

    // Another thread's loads leave this thread's reason alone.
    std::string other;
    std::thread([&] {
        EXPECT_EQ(ZentLoadHostLibrary("/nonexistent/elsewhere.so"), nullptr);
        other = ZentLastLoadError();
    }).join();
    EXPECT_NE(other.find("elsewhere.so"), std::string::npos) << other;
    EXPECT_EQ(std::string(ZentLastLoadError()), why);

    HMODULE module = ZentLoadHostLibrary(ZENT_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(ZentLastLoadError(), "");
    FreeLibrary(module);
}

// A file shorter than its own headers say is incomplete, whether read from the disk (the
// headers only) or held in memory, and the reason gives both lengths.
TEST(ModuleExportsTest, AFileShorterThanItsHeadersIsIncomplete) {
    zent_test::TempPrefix prefix;
    const std::string module = ReadFile(ZENT_TEST_MODULE);
    ASSERT_GT(module.size(), 4096u);
    std::string wrapped = zent_test::ElfImageWithSymbols(true);
    {
        // A program header table placed where its end would wrap around.
        Elf64_Ehdr header;
        std::memcpy(&header, wrapped.data(), sizeof header);
        header.e_phoff = UINT64_MAX - 8;
        header.e_phentsize = sizeof(Elf64_Phdr);
        header.e_phnum = 2;
        std::memcpy(wrapped.data(), &header, sizeof header);
    }
    // A cut module needs what the whole one holds: its section table ends the file.
    const std::string whole = std::to_string(module.size());
    struct Case {
        const char* what;
        std::string bytes;
        std::string needs;  // the length the reason names; empty when complete
    } cases[] = {
        {"the whole module", module, ""},
        {"a module cut after 1000 bytes", module.substr(0, 1000), whole},
        {"a module cut in half", module.substr(0, module.size() / 2), whole},
        {"a module without its last byte", module.substr(0, module.size() - 1), whole},
        {"a module header only", module.substr(0, 64), whole},
        {"a module header cut", module.substr(0, 40), "64"},
        {"a segment that fits", zent_test::ElfImageWithSegment(true, 0), ""},
        {"a segment 100 bytes past the end", zent_test::ElfImageWithSegment(true, 100),
         std::to_string(zent_test::ElfImageWithSegment(true, 0).size() + 100)},
        {"a 32-bit segment that fits", zent_test::ElfImageWithSegment(false, 0), ""},
        {"a 32-bit segment past the end", zent_test::ElfImageWithSegment(false, 1),
         std::to_string(zent_test::ElfImageWithSegment(false, 0).size() + 1)},
        {"a program table whose end wraps around", wrapped, std::to_string(UINT64_MAX)},
        {"text", "this is not a shared object", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = prefix.Path("module-" + std::to_string(&c - cases));
        prefix.WriteFile(path, c.bytes);
        std::string fromFile;
        std::string fromImage;
        const bool fileComplete = ZentModuleFileComplete(path, &fromFile);
        const bool imageComplete = ZentModuleImageComplete(c.bytes, &fromImage);
        EXPECT_EQ(fileComplete, c.needs.empty()) << fromFile;
        EXPECT_EQ(imageComplete, c.needs.empty()) << fromImage;
        if (!c.needs.empty()) {
            const std::string reason = "not a complete shared object: the file has " +
                                       std::to_string(c.bytes.size()) +
                                       " bytes, its headers need " + c.needs;
            EXPECT_EQ(fromFile, reason);
            EXPECT_EQ(fromImage, reason);
        }
    }
    std::string error;
    EXPECT_FALSE(ZentModuleFileComplete(prefix.Path("missing.so"), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
