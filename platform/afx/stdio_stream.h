// The run-time stream calls CStdioFile stands on, one definition per system: opening a
// stream over CFile's descriptor, 64-bit seeks, and the error numbers CFile reports.
#pragma once

#include <cstdint>
#include <cstdio>

namespace afx_stream {

// A stream over the open descriptor, for reading ("r"), writing ("w") or both ("r+"),
// always in binary mode: the translation of line ends is CStdioFile's. Null on failure.
FILE* Open(int descriptor, const char* mode);
// As fseek, to a 64-bit offset; 0 on success.
int Seek(FILE* stream, std::int64_t offset, int whence);
// As ftell, 64-bit; -1 on failure.
std::int64_t Tell(FILE* stream);
// The system's reason for the last failed stream call, as CFile reports its own.
int LastError();
// The reason given when no file is open.
int NotOpen();

}  // namespace afx_stream
