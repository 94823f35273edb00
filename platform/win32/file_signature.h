// Telling whether a file changed since it was last read, and reading a file from outside
// within a byte limit. Shared by the platform's readers that keep what they parsed (the
// profile files, the prefix's hosts file). Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zent_files {

// What the file system says of a file: equal signatures mean an unchanged file, unless its
// time stamps are recent (see IsRecent).
struct FileSignature {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileSignature& o) const = default;
};

// The signature of the regular file at host path `path` (following symbolic links), or
// false when there is none there: missing, unreadable, or not a regular file.
bool SignatureOf(const std::string& path, FileSignature* out);

// File systems take time stamps from a clock that advances in ticks of up to a few
// milliseconds (and a file server's clock may lag ours): two writes of the same size within
// one tick leave equal signatures. A file changed within the last few seconds is therefore
// read and compared again on every look-up, and trusted by its signature only once it has
// been quiet.
bool IsRecent(const FileSignature& signature);

enum class BoundedRead { kOk, kMissing, kNotRegular, kTooLarge, kError };

// Reads the whole file at host path `path` into `text` when it is a regular file of at
// most `maxBytes` bytes. What it is, is asked of the opened file, without waiting for a
// FIFO's writer, so a file swapped for a FIFO or a device in the meantime is refused
// rather than waited for or read without end; a file that grows past the limit while it is
// read is refused too. `text` is empty unless the result is kOk.
BoundedRead ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string* text);

}  // namespace zent_files
