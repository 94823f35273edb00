#include "platform/afx/file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/raw_calls_posix.h"
#include "platform/win32/path.h"

namespace {

int CauseOf(int err) {
    switch (err) {
        case ENOENT:
            return CFileException::fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return CFileException::badPath;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ENXIO:
            return CFileException::accessDenied;
        case EMFILE:
        case ENFILE:
            return CFileException::tooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
            return CFileException::diskFull;
        case EWOULDBLOCK:
            return CFileException::sharingViolation;
        case EBADF:
            return CFileException::invalidFile;
        case EIO:
            return CFileException::hardIO;
        default:
            return CFileException::genericException;
    }
}

void Fill(CFileException* error, int cause, int err, const char* name) {
    if (error) {
        error->m_cause = cause;
        error->m_lOsError = err;
        error->m_strFileName = name;
    }
}

}  // namespace

CFile::CFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CFile::~CFile() {
    if (m_hFile != hFileNull) {
        Abort();
    }
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (m_hFile != hFileNull || !fileName || !*fileName) {
        Fill(error,
             m_hFile != hFileNull ? CFileException::genericException : CFileException::badPath, -1,
             fileName);
        return FALSE;
    }
    const std::string host = ZentHostPath(fileName);
    if (host.empty()) {
        Fill(error, CFileException::badPath, -1, fileName);
        return FALSE;
    }
    const UINT access = openFlags & 0x3;
    const bool writing = access == modeWrite || access == modeReadWrite;
    // O_NONBLOCK: opening a FIFO would otherwise wait for its other end, for ever.
    int flags = O_CLOEXEC | O_NONBLOCK |
                (access == modeWrite       ? O_WRONLY
                 : access == modeReadWrite ? O_RDWR
                                           : O_RDONLY);
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
    }
    if (openFlags & modeRefuseLink) {
        // ELOOP for a link at the last name, before anything is created or truncated.
        flags |= O_NOFOLLOW;
    }
    if (writing) {
        // A file marked read-only stays so even for a fully privileged process.
        struct stat st;
        if (::stat(host.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
            Fill(error, CFileException::accessDenied, EACCES, fileName);
            return FALSE;
        }
    }
    int fd = zent_raw::Open(host.c_str(), flags, 0644);
    if (fd < 0) {
        const int err = errno;
        Fill(error, CauseOf(err), err, fileName);
        return FALSE;
    }
    // Only plain files open as files: a directory, FIFO, socket or device is refused, as
    // the file open of the Windows platform refuses what is not a disk file.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const int err = S_ISDIR(opened.st_mode) ? EISDIR : EACCES;
        zent_raw::Close(fd);
        Fill(error, CFileException::accessDenied, err, fileName);
        return FALSE;
    }
    // Reads and writes of a plain file never wait anyway; keep the descriptor blocking
    // for whoever takes it over (fdopen).
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Sharing between openers: compatibility mode is exclusive, as on the original
    // platform, for readers and writers alike; exclusive openers lock the file for
    // themselves, the other share modes coexist with each other. A reader that must not
    // block anybody asks for shareDenyNone.
    const UINT share = openFlags & 0x70;
    const bool exclusive = share == shareExclusive || share == shareCompat;
    int rc;
    while ((rc = zent_raw::Flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB)) != 0 &&
           errno == EINTR) {
    }
    if (rc != 0) {
        const int err = errno;
        zent_raw::Close(fd);
        Fill(error, err == EWOULDBLOCK ? CFileException::sharingViolation : CauseOf(err), err,
             fileName);
        return FALSE;
    }
    // Truncate only once the file is ours: another opener's exclusive file stays intact.
    if ((openFlags & modeCreate) && !(openFlags & modeNoTruncate) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        zent_raw::Close(fd);
        Fill(error, CauseOf(err), err, fileName);
        return FALSE;
    }
    m_hFile = fd;
    m_strFileName = fileName;
    return TRUE;
}

void CFile::ThrowOsError(int err) const {
    throw new CFileException(CauseOf(err), err, m_strFileName);
}

void CFile::Close() {
    if (m_hFile == hFileNull) {
        return;
    }
    const int fd = m_hFile;
    m_hFile = hFileNull;
    // Not retried on EINTR: the descriptor may already be reused.
    if (zent_raw::Close(fd) != 0 && errno != EINTR) {
        ThrowOsError(errno);
    }
}

void CFile::Abort() {
    if (m_hFile != hFileNull) {
        zent_raw::Close(m_hFile);
        m_hFile = hFileNull;
    }
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_hFile == hFileNull) {
        ThrowOsError(EBADF);
    }
    char* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = zent_raw::Read(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowOsError(errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull) {
        ThrowOsError(EBADF);
    }
    const char* p = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = zent_raw::Write(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowOsError(errno);
        }
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush() {
    if (m_hFile != hFileNull && zent_raw::Fsync(m_hFile) != 0 && errno != EINVAL) {
        ThrowOsError(errno);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t at = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (at < 0) {
        throw new CFileException(CFileException::badSeek, errno, m_strFileName);
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t CFile::GetLength() const {
    struct stat st;
    if (::fstat(m_hFile, &st) != 0) {
        ThrowOsError(errno);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::GetPosition() const {
    off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
    if (at < 0) {
        ThrowOsError(errno);
    }
    return static_cast<std::uint64_t>(at);
}
