/*
 * Exercises loading modules by Windows path, by host path and by registered name, then looking up
 * procedures, file names and export kinds through the handle that comes back. Tests that load
 * through a drive first build a temporary prefix and link a drive letter into it, because a
 * Windows path is resolved through that drive. A handle answers lookups until its loads are
 * matched by FreeLibrary calls, after which it must be refused. Built-in registrations last for
 * the whole process, so each test that makes them uses its own module name.
 */
#include "platform/win32/module.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_prefix.h"

namespace {

namespace fs = std::filesystem;
using zent_test::DebugCapture;
using zent_test::TempPrefix;

// Returns a value different from OtherProc's 99, so calling a looked-up procedure shows which of
// the two was found.
INT_PTR FakeGetHostName() {
    return 1234;
}
INT_PTR OtherProc() {
    return 99;
}

TEST(ModuleTest, LoadsASharedObjectByWindowsPathWhateverItsName) {
    TempPrefix prefix;
    prefix.MakeDir("gdrive/tldev/instlnch/zentapp/w32id");
    fs::copy_file(ZENT_TEST_MODULE, prefix.Path("gdrive/tldev/instlnch/zentapp/w32id/zentapp.dll"));
    prefix.LinkDrive('g', prefix.Path("gdrive"));

    // The directories were created in lower case, so TLDEV and ZentApp are found only because each
    // path component is matched ignoring case.
    HMODULE module = LoadLibraryA("g:\\TLDEV\\instlnch\\ZentApp\\w32id\\zentapp.dll");
    ASSERT_NE(module, nullptr);
    FARPROC answer = GetProcAddress(module, "ZentTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "NoSuchProc"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);

    // Loads are counted: the same file under another spelling is the same module, and it
    // stays usable until the last FreeLibrary.
    HMODULE again = LoadLibraryA("G:\\tldev\\INSTLNCH\\zentapp\\W32ID\\ZENTAPP.DLL");
    ASSERT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
    // Two loads and one free leave one load outstanding, so the lookup must still succeed here;
    // the next FreeLibrary releases the last one.
    answer = GetProcAddress(module, "ZentTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module)) << "a freed handle must be refused";
    EXPECT_EQ(GetProcAddress(module, "ZentTestModuleAnswer"), nullptr);
}

TEST(ModuleTest, AHostPathLoadsOnlyThroughTheHostEntry) {
    TempPrefix prefix;
    // As a Windows name, the build's path lies under drive C:, where nothing is.
    EXPECT_EQ(LoadLibraryA(ZENT_TEST_MODULE), nullptr);
    // The same string that failed as a Windows name is taken here as an absolute host path,
    // without any drive mapping.
    HMODULE module = ZentLoadHostLibrary(ZENT_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    FARPROC answer = GetProcAddress(module, "ZentTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(ZentLoadHostLibrary("relative/testmod.dll"), nullptr);
    EXPECT_EQ(ZentLoadHostLibrary(nullptr), nullptr);
}

TEST(ModuleTest, FailuresReturnNullAndSayWhy) {
    TempPrefix prefix;
    // This file exists, so its load fails on the content and not on the path lookup, unlike
    // missing.dll below.
    prefix.WriteFile("drive_c/notelf.dll", "this is not a shared object");
    DebugCapture capture;
    EXPECT_EQ(LoadLibraryA("C:\\missing.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("C:\\notelf.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("\\\\server\\share\\x.dll"), nullptr);
    // No drive q is linked in this prefix, so the name has no host path at all.
    EXPECT_EQ(LoadLibraryA("q:\\x.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("C:\\missing.dll"), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\notelf.dll"), std::string::npos) << text;
    EXPECT_NE(text.find("\\\\server\\share\\x.dll"), std::string::npos) << text;

    // The address of a local is a non-null value that no load returned, so the handle has to be
    // recognised as unknown and not followed as a pointer.
    int notAModule = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "x"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModuleTest, BuiltinModulesLoadByNameWithoutTheDisk) {
    TempPrefix prefix;
    // One registration has the .dll suffix and mixed case, the next has neither; both must land in
    // the same module, as the two lookups through handle a show.
    ZentRegisterBuiltinProc("ZentTest32.dll", "gethostname", &FakeGetHostName);
    ZentRegisterBuiltinProc("zenttest32", "other", &OtherProc);

    HMODULE a = LoadLibraryA("zenttest32.dll");
    HMODULE b = LoadLibraryA("ZENTTEST32");
    HMODULE c = LoadLibraryA("ZentTest32.DLL");
    ASSERT_NE(a, nullptr);
    // Old Windows code treats small LoadLibrary results as error codes, with 32 as the customary
    // limit, so a real handle has to lie above it.
    EXPECT_GT(reinterpret_cast<UINT_PTR>(a), 32u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    FARPROC proc = GetProcAddress(a, "gethostname");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 1234);
    ASSERT_NE(GetProcAddress(a, "other"), nullptr);
    EXPECT_EQ(GetProcAddress(a, "other")(), 99);
    EXPECT_EQ(GetProcAddress(a, "GETHOSTNAME"), nullptr) << "procedure names are exact";
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
    // Still there after being freed: built-in modules live as long as the process.
    EXPECT_EQ(GetProcAddress(LoadLibraryA("zenttest32"), "gethostname"), proc);
    EXPECT_EQ(LoadLibraryA("zenttest33.dll"), nullptr);
}

TEST(ModuleTest, FileNameOfTheProgramAndOfLoadedModules) {
    TempPrefix prefix;
    char name[4096] = {};
    // A null module stands for the running program. The returned length leaves out the terminating
    // NUL, so name and length together give exactly the path.
    DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    EXPECT_EQ(std::string(name, length),
              fs::canonical(std::string(ZENT_BINARY_DIR) + "/tests/platform_win32_test").string());

    HMODULE module = ZentLoadHostLibrary(ZENT_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    length = GetModuleFileNameA(module, name, sizeof name);
    EXPECT_EQ(std::string(name, length), ZENT_TEST_MODULE);

    // A buffer too small gets the path cut, NUL-terminated, and its own size back.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // Six bytes hold five characters and the NUL, yet the result is 6 and not 5; a caller detects
    // the cut by the result equalling the buffer size.
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), std::string(ZENT_TEST_MODULE).substr(0, 5));
    EXPECT_TRUE(FreeLibrary(module));

    // A module placed by a symbolic link is loaded from its real file, where its run path
    // finds its neighbours.
    prefix.MakeDir("gdrive/bin");
    fs::create_symlink(ZENT_TEST_MODULE, prefix.Path("gdrive/bin/linked.dll"));
    prefix.LinkDrive('g', prefix.Path("gdrive"));
    // The name reported below is the link's target, not gdrive/bin/linked.dll.
    HMODULE linked = LoadLibraryA("g:\\bin\\linked.dll");
    ASSERT_NE(linked, nullptr);
    length = GetModuleFileNameA(linked, name, sizeof name);
    EXPECT_EQ(std::string(name, length), ZENT_TEST_MODULE);
    EXPECT_TRUE(FreeLibrary(linked));

    // Nothing for a freed handle, a built-in module, or no buffer.
    EXPECT_EQ(GetModuleFileNameA(module, name, sizeof name), 0u);
    ZentRegisterBuiltinProc("zentname32", "proc", &OtherProc);
    EXPECT_EQ(GetModuleFileNameA(LoadLibraryA("zentname32"), name, sizeof name), 0u);
    EXPECT_EQ(GetModuleFileNameA(nullptr, nullptr, 10), 0u);
    EXPECT_EQ(GetModuleFileNameA(nullptr, name, 0), 0u);
}

// A module file cut short (an interrupted copy) is refused with its reason instead of
// being mapped and faulting the process when the loader touches what is missing.
TEST(ModuleTest, AFileCutShortIsRefusedWithItsReason) {
    TempPrefix prefix;
    std::ifstream in(ZENT_TEST_MODULE, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string module((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // Keeps every cut below shorter than the file: a module of 20000 bytes would be cut to 1000,
    // 4096, 10000 and 19999.
    ASSERT_GT(module.size(), 8192u);
    prefix.MakeDir("gdrive");
    prefix.LinkDrive('g', prefix.Path("gdrive"));
    for (const std::size_t cut :
         {std::size_t{1000}, std::size_t{4096}, module.size() / 2, module.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string name = "cut" + std::to_string(cut) + ".dll";
        prefix.WriteFile(prefix.Path("gdrive/" + name), module.substr(0, cut));
        // The size needed is the full file size, so losing even the last byte is refused: 19999 of
        // 20000 bytes reads "has 19999 bytes, its headers need 20000".
        const std::string reason = "not a complete shared object: the file has " +
                                   std::to_string(cut) + " bytes, its headers need " +
                                   std::to_string(module.size());
        EXPECT_EQ(ZentLoadHostLibrary(prefix.Path("gdrive/" + name).c_str()), nullptr);
        EXPECT_EQ(ZentLastLoadError(), reason);
        // Starts after the host load, so the reason found in the captured text comes from the
        // LoadLibraryA call.
        DebugCapture capture;
        EXPECT_EQ(LoadLibraryA(("g:\\" + name).c_str()), nullptr);
        EXPECT_EQ(ZentLastLoadError(), reason);
        EXPECT_NE(capture.Text().find(reason), std::string::npos) << capture.Text();
    }
    // The whole file still loads.
    HMODULE whole = ZentLoadHostLibrary(ZENT_TEST_MODULE);
    ASSERT_NE(whole, nullptr);
    // A successful load clears the reason left by the last refused file.
    EXPECT_STREQ(ZentLastLoadError(), "");
    EXPECT_TRUE(FreeLibrary(whole));
}

// What an export is, as the module's own symbol table gives it.
TEST(ModuleTest, TellsAFunctionExportFromData) {
    TempPrefix prefix;
    HMODULE module = ZentLoadHostLibrary(ZENT_DATA_EXPORT_MODULE);
    ASSERT_NE(module, nullptr);
    // Writable or constant, data is reported as kData; a name that is not exported gives kMissing,
    // not an error.
    struct Case {
        const char* name;
        ZentExportKind kind;
    } cases[] = {
        {"ZentDataExportFunction", ZentExportKind::kFunction},
        {"ZentDataExportTable", ZentExportKind::kData},
        {"ZentDataExportConstant", ZentExportKind::kData},
        {"ZentDataExportMissing", ZentExportKind::kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZentGetExportKind(module, c.name), c.kind);
    }
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(ZentGetExportKind(module, "ZentDataExportFunction"), ZentExportKind::kMissing)
        << "a freed handle has no exports";

    // A built-in module has only registered procedures, so a registered name counts as a function
    // and any other name as missing.
    ZentRegisterBuiltinProc("zentkind32", "proc", &OtherProc);
    EXPECT_EQ(ZentGetExportKind(LoadLibraryA("zentkind32"), "proc"), ZentExportKind::kFunction);
    EXPECT_EQ(ZentGetExportKind(LoadLibraryA("zentkind32"), "other"), ZentExportKind::kMissing);
}

}  // namespace
