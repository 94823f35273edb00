// What the profile tests do to files behind the profile functions' back, and how they read
// a key back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/profile.h"

namespace profile_test {

// The value of `key` in section "S" of `file`, "none" when there is none.
inline std::string ReadS(const char* file, const char* key = "k") {
    char buf[64] = {};
    GetPrivateProfileStringA("S", key, "none", buf, sizeof buf, file);
    return buf;
}

// Rewrites the file in place (same inode), as an editor that truncates and writes does.
inline void OverwriteInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

}  // namespace profile_test
