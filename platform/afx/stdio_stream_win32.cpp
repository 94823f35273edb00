/*
 * Maps the stream calls onto the Microsoft run-time's 64-bit functions and reports failures as
 * Win32 error codes rather than errno values.
 */
#include <cstdlib>
#include <string>

#include <io.h>

#include "platform/afx/stdio_stream.h"
#include "platform/win32/windef.h"

namespace afx_stream {

FILE* Open(int descriptor, const char* mode) {
    // Binary: the line ends are ours to translate, never the run-time's.
    return ::_fdopen(descriptor, (std::string(mode) + "b").c_str());
}

int Seek(FILE* stream, std::int64_t offset, int whence) {
    return ::_fseeki64(stream, offset, whence);
}

std::int64_t Tell(FILE* stream) {
    return ::_ftelli64(stream);
}

int LastError() {
    // _doserrno may be zero when no system call failed; the fallback keeps a failure from being
    // reported as code 0.
    const unsigned long err = _doserrno;
    return err != 0 ? static_cast<int>(err) : static_cast<int>(ERROR_GEN_FAILURE);
}

int NotOpen() {
    return static_cast<int>(ERROR_INVALID_HANDLE);
}

}  // namespace afx_stream
