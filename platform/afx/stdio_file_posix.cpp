/*
 * Implements a buffered file directly on POSIX streams. CFile::Open supplies the descriptor,
 * fdopen wraps it, and from then on the stream owns it, so closing goes through fclose and m_hFile
 * is reset. Read, Write and WriteString pass bytes through unchanged, while the two ReadString
 * overloads deal with a '\r' at the line end. Failures carry errno into a CFileException, with
 * EBADF standing for a file that is not open in most methods.
 */
#include "platform/afx/stdio_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

CStdioFile::CStdioFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CStdioFile::~CStdioFile() {
    // Abort ignores the result of fclose, so a failed last flush goes unreported here; call Close
    // first to learn of it.
    Abort();
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (!CFile::Open(fileName, openFlags, error)) {
        return FALSE;
    }
    const UINT access = openFlags & 0x3;
    // fdopen does not truncate for "w" as fopen would, so whether old contents survive is settled
    // by CFile::Open before this point.
    const char* mode = access == modeWrite ? "w" : access == modeReadWrite ? "r+" : "r";
    m_pStream = ::fdopen(m_hFile, mode);
    if (!m_pStream) {
        const int err = errno;
        CFile::Abort();
        if (error) {
            error->m_cause = CFileException::genericException;
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    return TRUE;
}

void CStdioFile::Close() {
    if (!m_pStream) {
        CFile::Close();
        return;
    }
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;  // fclose closes the descriptor
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(stream) != 0) {
        ThrowOsError(errno);
    }
}

void CStdioFile::Abort() {
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
    CFile::Abort();
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    if (!m_pStream) {
        ThrowOsError(EBADF);
    }
    size_t n = std::fread(buffer, 1, count, m_pStream);
    // A short count without a stream error is the end of the file, not a failure.
    if (n < count && std::ferror(m_pStream)) {
        ThrowOsError(errno);
    }
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count) {
    if (!m_pStream) {
        ThrowOsError(EBADF);
    }
    if (std::fwrite(buffer, 1, count, m_pStream) != count) {
        ThrowOsError(errno);
    }
}

void CStdioFile::Flush() {
    if (m_pStream && std::fflush(m_pStream) != 0) {
        ThrowOsError(errno);
    }
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (!m_pStream || ::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0) {
        throw new CFileException(CFileException::badSeek, errno, m_strFileName);
    }
    return GetPosition();
}

std::uint64_t CStdioFile::GetLength() const {
    if (m_pStream) {
        std::fflush(m_pStream);
    }
    return CFile::GetLength();
}

std::uint64_t CStdioFile::GetPosition() const {
    off_t at = m_pStream ? ::ftello(m_pStream) : -1;
    // A negative value means either no stream or a failed ftello; errno is meaningful only in the
    // second case.
    if (at < 0) {
        ThrowOsError(m_pStream ? errno : EBADF);
    }
    return static_cast<std::uint64_t>(at);
}

void CStdioFile::WriteString(const char* text) {
    if (!m_pStream) {
        ThrowOsError(EBADF);
    }
    if (text && *text && std::fputs(text, m_pStream) == EOF) {
        ThrowOsError(errno);
    }
}

BOOL CStdioFile::ReadString(CString& line) {
    line.Empty();
    if (!m_pStream) {
        ThrowOsError(EBADF);
    }
    std::string text;
    bool any = false;
    for (;;) {
        int c = std::fgetc(m_pStream);
        if (c == EOF) {
            if (std::ferror(m_pStream)) {
                ThrowOsError(errno);
            }
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    // Also reached when the file ends without a '\n', so a last line "a\r" comes back as "a"; only
    // one '\r' is dropped.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    line = CString(text);
    return any ? TRUE : FALSE;
}

char* CStdioFile::ReadString(char* buffer, UINT max) {
    if (!m_pStream) {
        ThrowOsError(EBADF);
    }
    if (!buffer || max == 0) {
        return nullptr;
    }
    if (!std::fgets(buffer, static_cast<int>(max), m_pStream)) {
        if (std::ferror(m_pStream)) {
            ThrowOsError(errno);
        }
        return nullptr;
    }
    size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
        buffer[n - 2] = '\n';
        buffer[n - 1] = '\0';
    }
    return buffer;
}
