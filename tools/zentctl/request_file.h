// The install request file: what an integrator writes by hand to register an application.
//
//   ; comments start with ';' or '#'
//   [Application]
//   AppId = MIRAVEL
//   AttributeTag = MIRAVEL Group
//   AppName = g:\tldev\tessa\tessa.exe
//   ...
//
// One [Application] section with one key per field of the install record. Keys are matched
// without regard to case; values are trimmed, and a value in double quotes keeps its
// blanks. Backslashes are plain characters. Every problem is reported with its line, and
// nothing is ever cut to fit: a value longer than its field is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "instlnch.h"

namespace zentctl {

// The fields of one request, as text, before they are placed in a ZENT_AppConfig.
struct InstallRequest {
    std::string appId;
    std::string attributeTag;
    std::string appName;
    std::string appPath;
    std::string commandLine;
    std::string objectToLaunchFor;
    std::string dllName;
    std::int32_t menuItem = 0;  // 0 ACTIONS, 1 TOOLS
    std::string menuName;
    std::string bitmapFile;
    std::string helpMsg;
};

// One key of the request file and the install-record field it fills.
struct RequestKey {
    const char* name;                   // key as written in the file (matched case-insensitively)
    std::string InstallRequest::*text;  // null for MenuItem, which is not text
    std::size_t maxLength;              // longest value that fits, without the terminating NUL
    bool required;
};

// The keys in the order of the install record.
const std::vector<RequestKey>& RequestKeys();

// A problem found in a request file; `line` is 0 when it concerns the file as a whole
// (a missing key, an unreadable file).
struct RequestProblem {
    int line;
    std::string message;
};

// Parses request-file text. Fills `request` and returns the problems found, all of them,
// in line order followed by the whole-file problems; the request is usable only when the
// result is empty.
std::vector<RequestProblem> ParseRequestText(const std::string& text, InstallRequest& request);

// The largest request file read: room for every field at its longest with generous
// comments. A larger file is refused unread.
inline constexpr std::size_t kMaxRequestFileSize = 64 * 1024;

// Reads and parses the request file at the host path `path`. A file that is not a regular
// file, or larger than kMaxRequestFileSize, is refused without reading it. Values holding a
// control character are refused: the console's files cannot store them.
std::vector<RequestProblem> ReadRequestFile(const std::string& path, InstallRequest& request);

// The program, plug-in or bitmap path as the install builds it: `name` alone when
// `appPath` is empty, otherwise `appPath`, one backslash, `name`.
std::string JoinedPath(const std::string& appPath, const std::string& name);

// Copies a validated request into the caller's install record, every text field
// NUL-terminated. REQUIRES: ParseRequestText returned no problem for `request`.
void FillAppConfig(const InstallRequest& request, ZENT_AppConfig& config);

}  // namespace zentctl
