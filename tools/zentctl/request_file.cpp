/*
 * Turns a hand-written install request into a filled install record. ReadRequestFile loads a
 * bounded amount of text and passes it to ParseRequestText, which works line by line through the
 * key table, gathers problems instead of stopping at the first, and then checks the request as a
 * whole. FillAppConfig copies the result into the record. The key table takes its length limits
 * from the record's own arrays, so parsing and copying agree on what fits.
 */
#include "tools/zentctl/request_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/win32/fixed_text.h"
#include "platform/win32/host_files.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

namespace {

// What the database keeps of a joined plug-in or bitmap path: 128 characters.
constexpr std::size_t kStoredPathLength = 128;

constexpr const char* kSection = "Application";

// Taking the array by reference lets N be deduced from the field, so a limit follows the record
// when a field is resized. One byte is kept for the NUL.
template <std::size_t N>
constexpr std::size_t Fits(const char (&)[N]) {
    return N - 1;
}

// Exists only so that RequestKeys can name the array fields for Fits; the contents are not used.
const ZENT_AppConfig& Layout() {
    static const ZENT_AppConfig config{};
    return config;
}

// Leaves `menu` untouched when the value is not recognised.
bool ParseMenuItem(const std::string& value, std::int32_t& menu) {
    std::string upper = ToUpper(value);
    if (upper == "ACTIONS" || upper == "0") {
        menu = 0;
        return true;
    }
    if (upper == "TOOLS" || upper == "1") {
        menu = 1;
        return true;
    }
    return false;
}

}  // namespace

// The position of a key here is also its index in the `seen` and `rejected` vectors of
// ParseRequestText. A key with a null `text` has to stay non-required, because the final check
// reads required keys through that pointer.
const std::vector<RequestKey>& RequestKeys() {
    const ZENT_AppConfig& c = Layout();
    static const std::vector<RequestKey> keys = {
        {"AppId", &InstallRequest::appId, Fits(c.szAppId), true},
        {"AttributeTag", &InstallRequest::attributeTag, Fits(c.szAttributeTag), true},
        {"AppName", &InstallRequest::appName, Fits(c.szAppName), true},
        {"AppPath", &InstallRequest::appPath, Fits(c.szAppPath), false},
        {"CommandLine", &InstallRequest::commandLine, Fits(c.szCommandLine), false},
        {"ObjectToLaunchFor", &InstallRequest::objectToLaunchFor, Fits(c.szObjectToLaunchFor),
         false},
        {"DllName", &InstallRequest::dllName, Fits(c.szDllName), true},
        {"MenuItem", nullptr, 0, false},
        {"MenuName", &InstallRequest::menuName, Fits(c.szMenuName), true},
        {"BitmapFile", &InstallRequest::bitmapFile, Fits(c.szBitmapFile), true},
        {"HelpMsg", &InstallRequest::helpMsg, Fits(c.szHelpMsg), false},
    };
    return keys;
}

std::string JoinedPath(const std::string& appPath, const std::string& name) {
    if (appPath.empty()) {
        return name;
    }
    std::string joined = appPath;
    if (joined.back() != '\\') {
        joined += '\\';
    }
    return joined + name;
}

std::vector<RequestProblem> ParseRequestText(const std::string& text, InstallRequest& request) {
    request = InstallRequest{};
    std::vector<RequestProblem> problems;
    const auto& keys = RequestKeys();
    std::vector<bool> seen(keys.size(), false);
    // Tracks keys whose value was refused, so that a required one is not reported a second time as
    // empty.
    std::vector<bool> rejected(keys.size(), false);
    bool inSection = false;
    bool sectionSeen = false;

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A UTF-8 byte order mark would otherwise become part of the first line and hide its '['
        // or ';'.
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) {
            raw.erase(0, 3);
        }
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.find('\0') != std::string::npos) {
            problems.push_back({lineNo, "the line contains a NUL byte"});
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                problems.push_back({lineNo, "a section header must end with ']'"});
                continue;
            }
            // The line has at least two characters here, since a lone "[" failed the test for ']'.
            // The length therefore cannot wrap, and "[]" gives an empty name.
            std::string name = Trim(line.substr(1, line.size() - 2));
            if (!EqualsNoCase(name, kSection)) {
                problems.push_back(
                    {lineNo, "unknown section [" + name + "]; the request goes in [Application]"});
                // Keys below an unknown section are then each reported as outside [Application].
                inSection = false;
            } else if (sectionSeen) {
                problems.push_back({lineNo, "[Application] appears twice"});
                // The repeated section is still entered, so its keys are checked too instead of
                // being reported as outside.
                inSection = true;
            } else {
                sectionSeen = inSection = true;
            }
            continue;
        }
        // Only the first '=' splits the line, so `CommandLine = /x=1` keeps /x=1 as its value.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problems.push_back({lineNo, "expected 'Key = value'"});
            continue;
        }
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // Runs after the trim, so blanks inside the quotes survive. The size test keeps a single
        // '"' from counting as both ends, and one pair at most is removed.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (!inSection) {
            problems.push_back({lineNo, "'" + key + "' is outside the [Application] section"});
            continue;
        }
        auto it = std::find_if(keys.begin(), keys.end(),
                               [&](const RequestKey& k) { return EqualsNoCase(key, k.name); });
        if (it == keys.end()) {
            std::string known;
            for (const auto& k : keys) {
                known += known.empty() ? "" : ", ";
                known += k.name;
            }
            problems.push_back({lineNo, "unknown key '" + key + "' (known keys: " + known + ")"});
            continue;
        }
        std::size_t index = static_cast<std::size_t>(it - keys.begin());
        // The first value stands; the repeat is reported and not stored.
        if (seen[index]) {
            problems.push_back({lineNo, std::string(it->name) + " is given twice"});
            continue;
        }
        // Set before the value is checked, so a refused value is not reported as missing as well.
        seen[index] = true;
        // MenuItem has no text member to store through, so it must leave the loop body before the
        // code below uses `it->text`.
        if (it->text == nullptr) {
            if (!ParseMenuItem(value, request.menuItem)) {
                rejected[index] = true;
                problems.push_back(
                    {lineNo, "MenuItem must be ACTIONS, TOOLS, 0 or 1, not '" + value + "'"});
            }
            continue;
        }
        // A negative result means that no control byte was found.
        if (int control = FirstControlByte(value); control >= 0) {
            rejected[index] = true;
            char code[16];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(control));
            problems.push_back({lineNo, std::string(it->name) + " holds the control character " +
                                            code + "; the console cannot store it"});
            continue;
        }
        // A value of exactly maxLength is accepted, as the NUL is already accounted for.
        if (value.size() > it->maxLength) {
            rejected[index] = true;
            problems.push_back({lineNo, std::string(it->name) + " is " +
                                            std::to_string(value.size()) +
                                            " characters long; at most " +
                                            std::to_string(it->maxLength) + " fit"});
            continue;
        }
        request.*(it->text) = value;
    }

    // Returns early because without the section every required key would be listed as missing too.
    if (!sectionSeen) {
        problems.push_back({0, "no [Application] section"});
        return problems;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // `required` is tested first in both branches, which keeps the null member pointer of
        // MenuItem from being used.
        if (keys[i].required && !seen[i]) {
            problems.push_back({0, std::string(keys[i].name) + " is missing (it is required)"});
        } else if (keys[i].required && !rejected[i] && (request.*(keys[i].text)).empty()) {
            problems.push_back({0, std::string(keys[i].name) + " is empty (it is required)"});
        }
    }
    // The group and application rows keep 128 characters of a joined path; a longer one
    // would be stored cut, so it is refused here instead.
    if (!request.appPath.empty()) {
        const std::pair<const char*, const std::string*> stored[] = {
            {"DllName", &request.dllName}, {"BitmapFile", &request.bitmapFile}};
        for (const auto& [name, value] : stored) {
            // With an AppPath of 100 characters and no final backslash, a name of 27 gives 100 + 1
            // + 27 = 128 and passes; 28 gives 129 and is refused. Empty names are skipped, having
            // been dealt with above.
            std::size_t length = JoinedPath(request.appPath, *value).size();
            if (!value->empty() && length > kStoredPathLength) {
                problems.push_back({0, std::string(name) + " joined to AppPath is " +
                                           std::to_string(length) + " characters long; at most " +
                                           std::to_string(kStoredPathLength) + " are stored"});
            }
        }
    }
    return problems;
}

std::vector<RequestProblem> ReadRequestFile(const std::string& path, InstallRequest& request) {
    // Looked at before it is opened: opening a FIFO would wait for a writer, and reading a
    // device such as /dev/zero would never end.
    const ZentHostKind kind = ZentLookAtHostPath(path).kind;
    // A missing file is let through so that the failed open below reports it.
    if (kind != ZentHostKind::kMissing && kind != ZentHostKind::kFile) {
        return {{0, "the request file is not a regular file"}};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {{0, "cannot open the request file"}};
    }
    // One byte more than the limit is requested: a file of 65536 bytes is accepted, while reading
    // 65537 shows that it is too large without reading the rest.
    std::string text(kMaxRequestFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here; only
    // badbit means a read error.
    if (in.bad()) {
        return {{0, "cannot read the request file"}};
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxRequestFileSize) {
        return {{0, "the request file is larger than " + std::to_string(kMaxRequestFileSize) +
                        " bytes; no request is that long"}};
    }
    return ParseRequestText(text, request);
}

namespace {}  // namespace

// Each text fits because ParseRequestText held it to the size of the same field. The menu is
// copied as a number.
void FillAppConfig(const InstallRequest& r, ZENT_AppConfig& c) {
    zent_text::PutFixed(c.szAppId, r.appId);
    zent_text::PutFixed(c.szAttributeTag, r.attributeTag);
    zent_text::PutFixed(c.szAppName, r.appName);
    zent_text::PutFixed(c.szAppPath, r.appPath);
    zent_text::PutFixed(c.szCommandLine, r.commandLine);
    zent_text::PutFixed(c.szObjectToLaunchFor, r.objectToLaunchFor);
    zent_text::PutFixed(c.szDllName, r.dllName);
    c.MenuItemName = r.menuItem;
    zent_text::PutFixed(c.szMenuName, r.menuName);
    zent_text::PutFixed(c.szBitmapFile, r.bitmapFile);
    zent_text::PutFixed(c.szHelpMsg, r.helpMsg);
}

}  // namespace zentctl
