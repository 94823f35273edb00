/*
 * Takes a regular file's signature from its stat fields, and reads such a file whole within a byte
 * limit. SignatureOf asks about a path, while ReadBoundedFile opens first and checks the
 * descriptor it then reads, which ScopedFd closes on every return. IsRecent compares a signature
 * with the present clock, so its answer for one signature changes as time passes.
 */
#include "platform/win32/file_signature.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/sys/raw_calls_posix.h"
#include "platform/sys/scoped_fd_posix.h"

namespace zent_files {
namespace {

constexpr time_t kRecentSeconds = 2;

FileSignature FromStat(const struct stat& st) {
    FileSignature s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedSeconds = st.st_mtim.tv_sec;
    s.modifiedNanoseconds = st.st_mtim.tv_nsec;
    s.changedSeconds = st.st_ctim.tv_sec;
    s.changedNanoseconds = st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

bool SignatureOf(const std::string& path, FileSignature* out) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    *out = FromStat(st);
    return true;
}

bool IsRecent(const FileSignature& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Setting the modification time back still moves the change time, so the later of the two
    // counts.
    const std::int64_t latest =
        s.modifiedSeconds > s.changedSeconds ? s.modifiedSeconds : s.changedSeconds;
    // Whole seconds are compared: a file stamped 100.9 stays recent until the clock reaches 103.
    return latest >= now.tv_sec - kRecentSeconds;
}

BoundedRead ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string* text) {
    text->clear();
    if (path.empty()) {
        return BoundedRead::kMissing;
    }
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer, for ever.
    zent_raw::ScopedFd fd(
        zent_raw::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return errno == ENOENT || errno == ENOTDIR ? BoundedRead::kMissing : BoundedRead::kError;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return BoundedRead::kError;
    }
    if (!S_ISREG(st.st_mode)) {
        return BoundedRead::kNotRegular;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return BoundedRead::kTooLarge;
    }
    // One byte more than the limit is asked for, so that a file grown since fstat shows.
    text->resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        // A full buffer does not prove the end of the file. With a limit of 100 and 40 bytes
        // reported, it grows from 41 to 82 to 101, and filling 101 means too large.
        if (have == text->size()) {
            if (have > maxBytes) {
                text->clear();
                return BoundedRead::kTooLarge;
            }
            text->resize(std::min(have * 2, maxBytes + 1));
        }
        const ssize_t n = zent_raw::Read(fd.get(), text->data() + have, text->size() - have);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            text->clear();
            return BoundedRead::kError;
        }
        if (n == 0) {
            // Cuts the unused tail; an empty file ends here as kOk.
            text->resize(have);
            return BoundedRead::kOk;
        }
        have += static_cast<std::size_t>(n);
    }
}

}  // namespace zent_files
