// CStdioFile: a buffered text file over CFile's naming and sharing rules.
//
// Text mode (typeText, or neither typeText nor typeBinary) behaves as on the original
// platform: every '\n' written goes to the file as "\r\n", and reading turns "\r\n" back
// into '\n'. typeBinary stores and reads the bytes unchanged. ReadString drops a '\r'
// before the '\n' in either mode. Errors are raised like CFile's, as a `CFileException*`.
#pragma once

#include <cstdio>

#include "platform/afx/file.h"

class CStdioFile : public CFile {
  public:
    CStdioFile() = default;
    // Opens the file or throws a CFileException*.
    CStdioFile(const char* fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override;
    std::uint64_t Seek(std::int64_t offset, UINT from) override;
    std::uint64_t GetLength() const override;
    std::uint64_t GetPosition() const override;

    // Writes the text as it is (no newline is added).
    void WriteString(const char* text);
    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    // Up to max-1 characters of the next line, keeping its '\n'; null at the end of the file.
    char* ReadString(char* buffer, UINT max);

    FILE* m_pStream = nullptr;

  private:
    // Writes count bytes, each '\n' as "\r\n" in text mode.
    void PutText(const char* text, size_t count);

    bool m_text = true;
};
