// CFile over the Win32 file calls. The file is opened with CreateFileA (so sharing is the
// system's own, between every opener of the machine) and then held as a C run-time
// descriptor in binary mode, so that CStdioFile can take it over without the run-time
// translating line ends: the CR LF that CStdioFile writes reaches the file unchanged.
// m_lOsError holds the system's error number (GetLastError).
#include "platform/afx/file.h"

#include <fcntl.h>
#include <io.h>

namespace {

// Folds many system error numbers into the few portable causes; ERROR_PATH_NOT_FOUND and
// ERROR_INVALID_DRIVE both become badPath. The exact number survives only in m_lOsError, which the
// callers fill separately.
int CauseOf(DWORD err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
            return CFileException::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
            return CFileException::badPath;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return CFileException::accessDenied;
        case ERROR_TOO_MANY_OPEN_FILES:
            return CFileException::tooManyOpenFiles;
        case ERROR_SHARING_VIOLATION:
            return CFileException::sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return CFileException::lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return CFileException::diskFull;
        case ERROR_INVALID_HANDLE:
            return CFileException::invalidFile;
        case ERROR_HANDLE_EOF:
            return CFileException::endOfFile;
        default:
            return CFileException::genericException;
    }
}

// A null `error` means that the caller of Open wants only the FALSE result.
void Fill(CFileException* error, int cause, LONG err, const char* name) {
    if (error) {
        error->m_cause = cause;
        error->m_lOsError = err;
        error->m_strFileName = name;
    }
}

// The handle is borrowed: the descriptor still owns it, so it must not be passed to CloseHandle.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The flags name what is denied, Win32 names what is still allowed, so the two are opposites. For
// modeReadWrite with shareDenyWrite, 0x22 & 0x70 is 0x20, and others may only read.
DWORD ShareOf(UINT openFlags) {
    switch (openFlags & 0x70) {
        case CFile::shareDenyWrite:
            return FILE_SHARE_READ;
        case CFile::shareDenyRead:
            return FILE_SHARE_WRITE;
        case CFile::shareDenyNone:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default:  // shareCompat and shareExclusive keep everyone else out
            return 0;
    }
}

}  // namespace

CFile::CFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        // The local exception dies with this scope, so a heap copy is thrown for the catcher to
        // Delete().
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CFile::~CFile() {
    if (m_hFile != hFileNull) {
        // Abort rather than Close, because Close can throw and a destructor must not.
        Abort();
    }
}

// m_hFile and m_strFileName are set only after every step has succeeded, so a failed Open leaves a
// closed object closed and each failure path has just the local handle to release.
BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (m_hFile != hFileNull || !fileName || !*fileName) {
        // No system call has failed yet, hence -1. If the object was already open, its current
        // file stays open.
        Fill(error,
             m_hFile != hFileNull ? CFileException::genericException : CFileException::badPath, -1,
             fileName);
        return FALSE;
    }
    const UINT access = openFlags & 0x3;
    const DWORD desired = access == modeWrite       ? GENERIC_WRITE
                          : access == modeReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                    : GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (openFlags & modeCreate) {
        // CREATE_ALWAYS empties an existing file, while OPEN_ALWAYS keeps its contents; both
        // create a missing one. Without modeCreate a missing file is an error.
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    }
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (openFlags & modeRefuseLink) {
        const DWORD attributes = GetFileAttributesA(fileName);
        // A missing file yields INVALID_FILE_ATTRIBUTES, which has every bit set and would pass
        // for a reparse point, so it is ruled out first.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            Fill(error, CFileException::badPath, ERROR_CANT_ACCESS_FILE, fileName);
            return FALSE;
        }
        // Should a link appear meanwhile, the link itself is opened, never its target.
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    // The FALSE keeps child processes from inheriting the handle, whether or not modeNoInherit is
    // given.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    HANDLE file =
        CreateFileA(fileName, desired, ShareOf(openFlags), &security, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can overwrite the thread's last error.
        const DWORD err = GetLastError();
        Fill(error, CauseOf(err), static_cast<LONG>(err), fileName);
        return FALSE;
    }
    // Only disk files open as files, as with the stand-in: no pipes, consoles or devices.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        Fill(error, CFileException::accessDenied, ERROR_ACCESS_DENIED, fileName);
        return FALSE;
    }
    // On success the descriptor takes over the handle, and _close releases both. On failure the
    // handle is still ours and needs CloseHandle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                   _O_BINARY | (access == modeRead ? _O_RDONLY : 0));
    if (fd < 0) {
        CloseHandle(file);
        Fill(error, CFileException::tooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES, fileName);
        return FALSE;
    }
    m_hFile = fd;
    m_strFileName = fileName;
    return TRUE;
}

// Here `err` is a Win32 error number, not an errno value.
void CFile::ThrowOsError(int err) const {
    throw new CFileException(CauseOf(static_cast<DWORD>(err)), err, m_strFileName);
}

void CFile::Close() {
    if (m_hFile == hFileNull) {
        return;
    }
    const int fd = m_hFile;
    // Cleared before closing, so that a throw below leaves the object closed and the destructor
    // does not close the descriptor a second time.
    m_hFile = hFileNull;
    if (_close(fd) != 0) {
        ThrowOsError(static_cast<int>(GetLastError()));
    }
}

void CFile::Abort() {
    if (m_hFile != hFileNull) {
        _close(m_hFile);
        m_hFile = hFileNull;
    }
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_hFile == hFileNull) {
        ThrowOsError(ERROR_INVALID_HANDLE);
    }
    char* p = static_cast<char*>(buffer);
    UINT done = 0;
    // Repeats until `count` bytes have arrived or the file ends: asked for 100 with 60 left, the
    // first pass gets 60, the second gets 0, and 60 is returned.
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(HandleOf(m_hFile), p + done, count - done, &n, nullptr)) {
            ThrowOsError(static_cast<int>(GetLastError()));
        }
        // For a disk file, a successful read of zero bytes means the end of the file, which is not
        // an error.
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull) {
        ThrowOsError(ERROR_INVALID_HANDLE);
    }
    const char* p = static_cast<const char*>(buffer);
    UINT done = 0;
    // Continues after a partial write from the first unwritten byte. If a later pass throws, the
    // bytes already written stay in the file.
    while (done < count) {
        DWORD n = 0;
        if (!WriteFile(HandleOf(m_hFile), p + done, count - done, &n, nullptr)) {
            ThrowOsError(static_cast<int>(GetLastError()));
        }
        done += n;
    }
}

void CFile::Flush() {
    // On a closed object this does nothing, whereas Read and Write throw.
    if (m_hFile != hFileNull && !FlushFileBuffers(HandleOf(m_hFile))) {
        ThrowOsError(static_cast<int>(GetLastError()));
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    // Any other value of `from` counts from the beginning. On a 100-byte file, Seek(-10, end)
    // returns 90.
    const DWORD method = from == current ? FILE_CURRENT : from == end ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER at{};
    if (m_hFile == hFileNull || !SetFilePointerEx(HandleOf(m_hFile), distance, &at, method)) {
        // The cause is badSeek whatever the system reports, so CauseOf is bypassed.
        throw new CFileException(CFileException::badSeek, static_cast<LONG>(GetLastError()),
                                 m_strFileName);
    }
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::uint64_t CFile::GetLength() const {
    LARGE_INTEGER size{};
    // Asks for the size directly, so the file position does not move.
    if (m_hFile == hFileNull || !GetFileSizeEx(HandleOf(m_hFile), &size)) {
        ThrowOsError(static_cast<int>(GetLastError()));
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t CFile::GetPosition() const {
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    // Moving by zero from the current place changes nothing and reports the position.
    if (m_hFile == hFileNull || !SetFilePointerEx(HandleOf(m_hFile), zero, &at, FILE_CURRENT)) {
        ThrowOsError(static_cast<int>(GetLastError()));
    }
    return static_cast<std::uint64_t>(at.QuadPart);
}
