/*
 * Maps the stream calls onto fdopen, fseeko, ftello and errno; the mode needs no "b", since POSIX
 * streams make no difference between text and binary.
 */
#include <cerrno>

#include <sys/types.h>

#include "platform/afx/stdio_stream.h"

namespace afx_stream {

FILE* Open(int descriptor, const char* mode) {
    return ::fdopen(descriptor, mode);
}

int Seek(FILE* stream, std::int64_t offset, int whence) {
    return ::fseeko(stream, static_cast<off_t>(offset), whence);
}

std::int64_t Tell(FILE* stream) {
    return static_cast<std::int64_t>(::ftello(stream));
}

int LastError() {
    return errno;
}

int NotOpen() {
    return EBADF;
}

}  // namespace afx_stream
