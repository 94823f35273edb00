// CStdioFile over the run-time's streams, the same on every side: CFile opens the file, a
// stream in binary mode takes its descriptor over, and the translation of line ends is ours.
#include "platform/afx/stdio_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/afx/stdio_stream.h"

// Open reports into a local exception object, so its cause, error number and file name are copied
// into a heap object for the caller to catch by pointer.
CStdioFile::CStdioFile(const char* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CStdioFile::~CStdioFile() {
    Abort();
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    if (!CFile::Open(fileName, openFlags, error)) {
        return FALSE;
    }
    m_text = (openFlags & typeBinary) == 0;
    const UINT access = openFlags & 0x3;
    // The low two bits of the flags hold the access; a value other than modeWrite or modeReadWrite
    // opens the stream for reading.
    const char* mode = access == modeWrite ? "w" : access == modeReadWrite ? "r+" : "r";
    m_pStream = afx_stream::Open(m_hFile, mode);
    if (!m_pStream) {
        const int err = errno;  // the run-time's reason, on every side
        // The descriptor is already open, so it must be given up here; errno was saved first
        // because closing may change it.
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
    // Both members are cleared before fclose can fail, so after a throw the file counts as closed
    // and the destructor does not close the stream twice.
    m_pStream = nullptr;
    m_hFile = hFileNull;  // fclose closes the descriptor
    if (std::fclose(stream) != 0) {
        ThrowOsError(afx_stream::LastError());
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
        ThrowOsError(afx_stream::NotOpen());
    }
    if (!m_text) {
        size_t n = std::fread(buffer, 1, count, m_pStream);
        if (n < count && std::ferror(m_pStream)) {
            ThrowOsError(afx_stream::LastError());
        }
        return static_cast<UINT>(n);
    }
    char* out = static_cast<char*>(buffer);
    UINT n = 0;
    // count limits the characters stored, not the bytes consumed: for "a\r\nb" and a count of 3,
    // four bytes are read and "a\nb" is returned.
    while (n < count) {
        int c = std::getc(m_pStream);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            int next = std::getc(m_pStream);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                // A '\r' without a '\n' after it is kept, and the byte that followed is put back
                // to be examined in its own right: "\r\r\n" gives '\r' and then '\n'.
                std::ungetc(next, m_pStream);
            }
        }
        out[n++] = static_cast<char>(c);
    }
    if (n < count && std::ferror(m_pStream)) {
        ThrowOsError(afx_stream::LastError());
    }
    return n;
}

void CStdioFile::PutText(const char* text, size_t count) {
    if (!m_pStream) {
        ThrowOsError(afx_stream::NotOpen());
    }
    // In text mode each round writes the run before a '\n' and then the pair: "a\nb" goes out as
    // "a", "\r\n" and "b", with count falling from 3 to 1 after the first round. In binary mode lf
    // stays null and one fwrite takes everything.
    while (count > 0) {
        const char* lf =
            m_text ? static_cast<const char*>(std::memchr(text, '\n', count)) : nullptr;
        const size_t run = lf ? static_cast<size_t>(lf - text) : count;
        if (run > 0 && std::fwrite(text, 1, run, m_pStream) != run) {
            ThrowOsError(afx_stream::LastError());
        }
        if (!lf) {
            return;
        }
        if (std::fwrite("\r\n", 1, 2, m_pStream) != 2) {
            ThrowOsError(afx_stream::LastError());
        }
        text = lf + 1;
        count -= run + 1;
    }
}

void CStdioFile::Write(const void* buffer, UINT count) {
    PutText(static_cast<const char*>(buffer), count);
}

void CStdioFile::Flush() {
    if (m_pStream && std::fflush(m_pStream) != 0) {
        ThrowOsError(afx_stream::LastError());
    }
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
    // Offsets count bytes in the file, so a line end written in text mode counts as two. A from
    // other than current or end is taken as the start.
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (!m_pStream || afx_stream::Seek(m_pStream, offset, whence) != 0) {
        throw new CFileException(CFileException::badSeek, afx_stream::LastError(), m_strFileName);
    }
    return GetPosition();
}

std::uint64_t CStdioFile::GetLength() const {
    if (m_pStream) {
        // Buffered output has not reached the descriptor yet; without this flush the length CFile
        // reports could miss it.
        std::fflush(m_pStream);
    }
    return CFile::GetLength();
}

std::uint64_t CStdioFile::GetPosition() const {
    const std::int64_t at = m_pStream ? afx_stream::Tell(m_pStream) : -1;
    if (at < 0) {
        ThrowOsError(m_pStream ? afx_stream::LastError() : afx_stream::NotOpen());
    }
    return static_cast<std::uint64_t>(at);
}

void CStdioFile::WriteString(const char* text) {
    if (!m_pStream) {
        ThrowOsError(afx_stream::NotOpen());
    }
    if (text) {
        PutText(text, std::strlen(text));
    }
}

BOOL CStdioFile::ReadString(CString& line) {
    line.Empty();
    if (!m_pStream) {
        ThrowOsError(afx_stream::NotOpen());
    }
    std::string text;
    // Tells an empty line from the end of the file: "a\n\n" gives "a" with TRUE, an empty line
    // with TRUE, then FALSE.
    bool any = false;
    for (;;) {
        int c = std::fgetc(m_pStream);
        if (c == EOF) {
            if (std::ferror(m_pStream)) {
                ThrowOsError(afx_stream::LastError());
            }
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    line = CString(text);
    return any ? TRUE : FALSE;
}

char* CStdioFile::ReadString(char* buffer, UINT max) {
    if (!m_pStream) {
        ThrowOsError(afx_stream::NotOpen());
    }
    if (!buffer || max == 0) {
        return nullptr;
    }
    if (!std::fgets(buffer, static_cast<int>(max), m_pStream)) {
        if (std::ferror(m_pStream)) {
            ThrowOsError(afx_stream::LastError());
        }
        return nullptr;
    }
    size_t n = std::strlen(buffer);
    // Folds the pair in place: "ab\r\n" has n = 4, so index 2 becomes '\n' and index 3 the NUL.
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
        buffer[n - 2] = '\n';
        buffer[n - 1] = '\0';
    }
    return buffer;
}
