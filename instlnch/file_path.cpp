/*
 * Keeps a path as text with an error flag, and joins, splits and resolves it. Assignment from text
 * resolves to a full path, while the constructors store what they are given. Both operator+ forms
 * and GetDir join through operator+=, which holds the separator rule.
 */
#include "filepath.h"

#include <string>

#include "platform/win32/filesys.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

FilePath::FilePath() : err(0) {}

FilePath::FilePath(const char* path) : string(path != nullptr ? path : ""), err(0) {}

FilePath::FilePath(const FilePath& other) : string(other.string), err(other.err) {}

FilePath& FilePath::operator=(const char* path) {
    // The text may live inside this object's own string, so it is copied before the
    // string changes.
    std::string text = path != nullptr ? path : "";
    char resolved[MAX_PATH] = {};
    // The result must fit MAX_PATH characters with its NUL; a longer one is a failure.
    DWORD length = GetFullPathNameA(text.c_str(), MAX_PATH, resolved, nullptr);
    // Success returns the length without the NUL, and a short buffer returns the size needed. With
    // MAX_PATH at 260, a length of 259 is accepted and 260 is not.
    if (length == 0 || length >= MAX_PATH) {
        err = 1;
        string = text.c_str();
    } else {
        err = 0;
        string = resolved;
    }
    return *this;
}

// Joins with a backslash, dropping at most one leading separator of the tail: "C:/" plus "/x"
// gives "C:\x". The tail is copied first because it may point into this string.
FilePath& FilePath::operator+=(const char* text) {
    std::string tail = text != nullptr ? text : "";
    int length = string.GetLength();
    char last = length > 0 ? string.GetAt(length - 1) : '\0';
    if (last == '/') {
        string = string.Left(length - 1) + "\\";
    } else if (last != '\\') {
        string += '\\';
    }
    std::size_t skip = !tail.empty() && IsSeparator(tail.front()) ? 1 : 0;
    string += tail.c_str() + skip;
    return *this;
}

FilePath FilePath::operator+(const char* text) const {
    FilePath joined(static_cast<const char*>(string));
    joined += text;
    return joined;
}

FilePath FilePath::operator+(const FilePath& other) const {
    return *this + static_cast<const char*>(other.string);
}

int FilePath::IsUNC() const {
    return IsAsciiLetter(string.GetAt(0)) ? 0 : 1;
}

int FilePath::ChDir() const {
    // A UNC path has no drive letter to select, so the current directory is left alone and 0 is
    // returned.
    if (IsUNC()) {
        return 0;
    }
    if (!SetCurrentDirectoryA(string)) {
        return 1;
    }
    char letter = string.GetAt(0);
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    // _chdrive counts drives from 1, so 'C' gives 3; the upper-casing above makes 'c' give the
    // same.
    if (_chdrive(letter - 'A' + 1) != 0) {
        return 1;
    }
    return 0;
}

FilePath FilePath::GetDir() const {
    char drive[_MAX_DRIVE] = {};
    char dir[_MAX_DIR] = {};
    _splitpath(string, drive, dir, nullptr, nullptr);
    // For "C:\a\b.txt" the parts are "C:" and "\a\"; the join adds one backslash and skips the
    // leading one, giving "C:\a\".
    return FilePath(drive) + dir;
}

CString FilePath::GetFileName() const {
    char name[_MAX_FNAME] = {};
    char ext[_MAX_EXT] = {};
    _splitpath(string, nullptr, nullptr, name, ext);
    char path[_MAX_PATH] = {};
    _makepath(path, nullptr, nullptr, name, ext);
    return CString(path);
}
