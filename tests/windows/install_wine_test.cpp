// Registering and removing the two example applications through zentapp.dll as the
// console's installers do: loaded with LoadLibraryA, entry points bound by name. The
// console environment is the one `zentctl.exe init` prepared in the wine prefix; CTest
// runs `zentctl.exe list` after each step to show what the console sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "include/instlnch.h"
#include "platform/win32/fixed_text.h"
#include "platform/win32/module.h"
#include "platform/win32/profile.h"
#include "tests/windows/wine_support.h"

namespace wine_test {
namespace {

using InstallEntry = int(ZENTAPI*)(const ZENT_AppConfig*);
using DeinstallEntry = int(ZENTAPI*)(const char*);

// One application to register. RequestOf() copies these fields into a request; group is also the
// name the deinstall entry takes, while appId is what the INI entry is keyed by.
struct Example {
    const char* appId;
    const char* group;
    const char* program;
    const char* objects;
    const char* plugin;
    LONG menu;
    const char* menuText;
    const char* bitmap;
};

// The two example requests of share\zentkit\examples.
const Example kExamples[] = {
    {"ORVIK", "ORVIK Group", "g:\\orvik_mgr\\orvik_mgr.exe", "SERVER.KORVEX",
     "g:\\tldev\\bin\\w32id\\gtypeorvik.dll", 1, "ORVIK ...", "g:\\orvik_mgr\\orvik.bmp"},
    {"MIRAVEL", "MIRAVEL Group", "g:\\tldev\\tessa\\tessa.exe", "SERVER,NODE.KORVEX",
     "g:\\tldev\\bin\\w32id\\gtypetessa.dll", 0, "MIRAVEL ...", "g:\\tldev\\tessa\\tessa.bmp"},
};

// Creates an empty file together with each directory above it. The search for separators starts at
// index 3, past "g:\", so "g:\tldev\bin\w32id\x.dll" creates g:\tldev, then g:\tldev\bin, then
// g:\tldev\bin\w32id. The last round has at == npos, for which substr gives the whole directory.
void MakeFile(const std::string& path) {
    std::string dir = path.substr(0, path.find_last_of('\\'));
    for (std::size_t at = dir.find('\\', 3);; at = dir.find('\\', at + 1)) {
        // The result is ignored because the directory may already exist; a directory that really
        // could not be made shows up when CreateFileA fails below.
        CreateDirectoryA(dir.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos) {
            break;
        }
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion leaves only this helper, so the calling test still goes on to its next
    // line.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

// Starts from a zeroed structure, so a field that is not set here reaches the DLL as zero or as
// empty text.
ZENT_AppConfig RequestOf(const Example& e) {
    ZENT_AppConfig config{};
    zent_text::PutFixed(config.szAppId, e.appId);
    zent_text::PutFixed(config.szAttributeTag, e.group);
    zent_text::PutFixed(config.szAppName, e.program);
    zent_text::PutFixed(config.szObjectToLaunchFor, e.objects);
    zent_text::PutFixed(config.szDllName, e.plugin);
    config.MenuItemName = e.menu;
    zent_text::PutFixed(config.szMenuName, e.menuText);
    zent_text::PutFixed(config.szBitmapFile, e.bitmap);
    zent_text::PutFixed(config.szHelpMsg, std::string("Help For ") + e.appId);
    return config;
}

// The console INI file that WIN.INI names.
std::string ConsoleIni() {
    char name[MAX_PATH] = {};
    GetProfileStringA("Tarnlink user info", "INI file", "", name, sizeof name);
    return name;
}

// Returns the names in the section, each followed by ';', so keys A and B give "A;B;" and an empty
// or absent section gives "". The null key name is what asks for the list of names instead of one
// value.
std::string ThirdPartyKeys() {
    char keys[4096] = {};
    const DWORD length = GetPrivateProfileStringA("Third Party Applications", nullptr, "", keys,
                                                  sizeof keys, ConsoleIni().c_str());
    std::string joined;
    // Each step passes one name and its NUL. An empty name ends the list even when length has not
    // been reached.
    for (DWORD at = 0; at < length && keys[at] != '\0';
         at += static_cast<DWORD>(std::strlen(keys + at)) + 1) {
        joined += std::string(keys + at) + ";";
    }
    return joined;
}

class Zentapp : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body but not TearDown(), which is why module_ starts
    // as null and is tested before it is freed.
    void SetUp() override {
        ASSERT_NE(ConsoleIni(), "") << "WIN.INI names no console INI file: run zentctl init";
        module_ = LoadLibraryA(KitFile("zentapp.dll").c_str());
        ASSERT_NE(module_, nullptr) << KitFile("zentapp.dll");
        // The detour through void (*)() keeps GCC's -Wcast-function-type quiet about turning a
        // FARPROC into a function with other parameters.
        install_ = reinterpret_cast<InstallEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "ZENTAppLaunchInstall")));
        deinstall_ = reinterpret_cast<DeinstallEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "ZENTAppLaunchDeInstall")));
        ASSERT_NE(install_, nullptr);
        ASSERT_NE(deinstall_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            // install_ and deinstall_ point into the module and are dead after this; the next test
            // has a fixture of its own and binds them again.
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = nullptr;
    InstallEntry install_ = nullptr;
    DeinstallEntry deinstall_ = nullptr;
};

// Leaves both applications registered: the deinstall test below needs them, and the count of 2
// holds only if the section was empty beforehand.
TEST_F(Zentapp, InstallsBothExamplesAndWritesTheirIniEntries) {
    for (const Example& e : kExamples) {
        MakeFile(e.program);
        MakeFile(e.plugin);
        MakeFile(e.bitmap);
    }
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.appId);
        const ZENT_AppConfig request = RequestOf(e);
        EXPECT_EQ(install_(&request), 0);
    }
    // One INI entry per application, keyed by its id, holding the program's path.
    const std::string keys = ThirdPartyKeys();
    // Every name in the joined text ends with one ';', so counting them counts the entries.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ';'), 2) << keys;
    // Installing the same request again changes nothing and succeeds.
    const ZENT_AppConfig again = RequestOf(kExamples[0]);
    EXPECT_EQ(install_(&again), 0);
    EXPECT_EQ(ThirdPartyKeys(), keys);
}

TEST_F(Zentapp, AMissingProgramFileFailsAndWritesNothing) {
    Example missing = kExamples[0];
    // With an id of its own, a wrongly written entry would appear as a new key. Under "ORVIK" it
    // could hide behind an entry that is already there.
    missing.appId = "NOFILE";
    missing.group = "NOFILE Group";
    missing.program = "g:\\nowhere\\absent.exe";
    const ZENT_AppConfig request = RequestOf(missing);
    const std::string before = ThirdPartyKeys();
    EXPECT_EQ(install_(&request), 1);
    // Compared with the list taken before the call, not with "", so the test holds whether or not
    // the examples are installed.
    EXPECT_EQ(ThirdPartyKeys(), before);
}

// Runs after the install test and relies on its registrations, which live in the console
// environment and not in the fixture. Removal goes by group name, and the section must then hold
// no key of any application.
TEST_F(Zentapp, DeinstallsBothGroupsAndTheirIniEntries) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.group);
        EXPECT_EQ(deinstall_(e.group), 0);
    }
    EXPECT_EQ(ThirdPartyKeys(), "");
}

}  // namespace
}  // namespace wine_test
