// libFuzzer target for the install request file parser (zentctl install). The input is the
// file's text. A request with no problem must hold every required field, each text within
// its field of the install record and free of control bytes, and must fill a record in
// which every field reads back as it was parsed; every problem names a line of the text
// (or 0 for the file as a whole) and says something.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zentctl/request_file.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::size_t LineCount(const std::string& text) {
    std::size_t lines = 1;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

template <std::size_t N>
void CheckField(const char (&field)[N], const std::string& value) {
    check(std::memchr(field, '\0', N) != nullptr);
    check(std::strlen(field) == value.size());
    check(value.compare(0, std::string::npos, field) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zentctl::InstallRequest request;
    const std::vector<zentctl::RequestProblem> problems = zentctl::ParseRequestText(text, request);
    const std::size_t lines = LineCount(text);
    for (const zentctl::RequestProblem& problem : problems) {
        check(problem.line >= 0 && static_cast<std::size_t>(problem.line) <= lines);
        check(!problem.message.empty());
    }
    if (!problems.empty()) {
        return 0;
    }
    for (const zentctl::RequestKey& key : zentctl::RequestKeys()) {
        if (key.text == nullptr) {
            check(request.menuItem == 0 || request.menuItem == 1);
            continue;
        }
        const std::string& value = request.*(key.text);
        check(value.size() <= key.maxLength);
        check(!key.required || !value.empty());
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            check(byte >= 0x20 && byte != 0x7f);
        }
    }
    ZENT_AppConfig config;
    std::memset(&config, 0x5a, sizeof config);
    zentctl::FillAppConfig(request, config);
    CheckField(config.szAppId, request.appId);
    CheckField(config.szAttributeTag, request.attributeTag);
    CheckField(config.szAppName, request.appName);
    CheckField(config.szAppPath, request.appPath);
    CheckField(config.szCommandLine, request.commandLine);
    CheckField(config.szObjectToLaunchFor, request.objectToLaunchFor);
    CheckField(config.szDllName, request.dllName);
    CheckField(config.szMenuName, request.menuName);
    CheckField(config.szBitmapFile, request.bitmapFile);
    CheckField(config.szHelpMsg, request.helpMsg);
    check(config.MenuItemName == request.menuItem);
    return 0;
}
