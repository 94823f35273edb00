// CFile: a binary file opened by Windows path, and CFileException, the error it raises.
//
// Names are Windows paths mapped through the prefix (ZentHostPath); a host path starting
// with '/' is used as it is. Sharing is enforced between openers that go through CFile:
// shareExclusive and shareCompat (the default) open only when nobody else has the file
// open through CFile and then keep everyone else out, whatever the access asked for; the
// other share modes coexist with each other.
//
// Errors: Open returns FALSE and fills the optional CFileException; the opening
// constructor, Read, Write, Seek and Flush throw a `CFileException*` allocated with new,
// which the catcher releases with Delete(). Not thread-safe per object.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/win32/windef.h"

class CFileException : public CObject {
  public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // Releases an exception thrown by pointer.
    void Delete() { delete this; }
    // A one-line description of the failure, e.g. for a trace line.
    CString GetErrorMessage() const;

    int m_cause;
    LONG m_lOsError;  // errno of the failed call, or -1
    CString m_strFileName;
};

class CFile : public CObject {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Our own: the last name of the path must not be a symbolic link (on Windows, a
        // reparse point). Opening one fails with badPath, and the file it points to is
        // neither created, truncated nor locked. For files the caller creates at a fixed
        // name, where a link would send the write somewhere else.
        modeRefuseLink = 0x100000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens the file or throws a CFileException*.
    CFile(const char* fileName, UINT openFlags);
    // Closes the file if it is still open; errors are ignored.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // REQUIRES: the object is not open. modeCreate truncates unless modeNoTruncate is given.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without reporting errors.
    virtual void Abort();

    // The bytes read; fewer than `count` only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();
    virtual std::uint64_t Seek(std::int64_t offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    virtual std::uint64_t GetLength() const;
    virtual std::uint64_t GetPosition() const;

    CString GetFilePath() const { return m_strFileName; }
    BOOL IsOpen() const { return m_hFile != hFileNull ? TRUE : FALSE; }

    int m_hFile = hFileNull;

  protected:
    [[noreturn]] void ThrowOsError(int err) const;

    CString m_strFileName;
};
