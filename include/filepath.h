// FilePath: a file-system path that is joined, resolved and split under Windows drive and
// separator rules.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/windef.h"

// Holds one path text. Joining normalises only the seam: the last character of the path
// and the first of the appended text (one backslash between them); separators inside
// either are kept as written. Assigning a text resolves it to an absolute path against
// the current directory; only that resolution can fail, and its failure is kept in
// Error() until the next assignment or ClearError.
//
// Not thread-safe: one object is used by one thread. ChDir and assignment read or change
// the process's current directory, which is shared by all threads.
class ZENT_EXPORT FilePath {
  public:
    // An empty path.
    FilePath();
    // The text unchanged (a null text is the empty path); no error.
    FilePath(const char* path);  // NOLINT: converts like the text it holds
    FilePath(const FilePath& other);
    FilePath& operator=(const FilePath& other) = default;

    // Resolves `path` to an absolute path (at most 259 characters). On success Error() is 0
    // and the path is the resolved one; on failure (an empty or null text, a result too
    // long) Error() is 1 and the path is the text unchanged.
    FilePath& operator=(const char* path);

    // Appends `text` with exactly one separator at the seam: a trailing '/' of the path
    // becomes '\', a path ending in neither gets a '\' (so the empty path becomes "\"),
    // and one leading '\' or '/' of the text is dropped. A null text appends nothing
    // after the separator.
    FilePath& operator+=(const char* text);
    // This path joined with `text` as by +=, with no error.
    FilePath operator+(const char* text) const;
    FilePath operator+(const FilePath& other) const;

    operator const char*() const { return string; }  // NOLINT
    // The path as a modifiable string; changes go straight into the path.
    operator CString&() { return string; }  // NOLINT

    // The character at `index`, or '\0' outside the path.
    char operator[](int index) const { return string.GetAt(index); }

    // 1 when the path does not start with a letter (network paths, relative paths such as
    // .\x, the empty path), else 0.
    int IsUNC() const;

    // Makes the path the current directory and its drive letter the current drive.
    // Returns 0 on success (and does nothing for a path where IsUNC() is 1), 1 when the
    // directory or the drive cannot be made current.
    int ChDir() const;

    // The drive and directory part: C:\apps\tool.exe gives C:\apps\, \apps\tool.exe gives
    // \apps\, and a bare tool.exe gives "\".
    FilePath GetDir() const;

    // The file name with its extension, without drive and directory.
    CString GetFileName() const;

    // 1 when the last resolution by assignment failed, else 0.
    int Error() const { return err; }
    void ClearError() { err = 0; }

  private:
    CString string;
    int err;
};
