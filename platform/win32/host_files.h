// The few host services the system needs beside the Windows calls: the prefix directory
// itself, and files it names by host path (a command-line option, the database file the
// console settings lead to). The system above the platform uses these instead of calling
// the host, so that it follows the platform's rules (one prefix rule, one way to create a
// directory) and a later Windows build has one place to change.
#pragma once

#include <cstdint>
#include <string>

// On Windows the prefix is the machine itself: ZentPrefixPath is the root of the system
// drive, no prefix is ever named, and ZentUsePrefix changes nothing (a prefix to choose
// is Linux-only).
//
// The prefix directory as the platform uses it: ZENT_PREFIX when it is set and not empty,
// else .zent in the user's home directory (HOME, or the user database when HOME is unset),
// with trailing slashes dropped. Unlike ZentPrefixDir it creates nothing.
std::string ZentPrefixPath();

// True when ZENT_PREFIX names the prefix (it is set and not empty).
bool ZentPrefixIsNamed();

// Makes host directory `dir` the prefix for the rest of the process, made absolute against
// the host's current directory and with ".", ".." and repeated or trailing slashes
// resolved, so that a later change of directory cannot move it. Returns the prefix now in
// use. REQUIRES: no other thread reads the environment meanwhile (call it at start-up).
std::string ZentUsePrefix(const std::string& dir);

// What a host path names, following symbolic links.
enum class ZentHostKind { kMissing, kFile, kDirectory, kOther };
struct ZentHostEntry {
    ZentHostKind kind = ZentHostKind::kMissing;
    std::uint64_t size = 0;  // bytes, for a file
    int error = 0;           // why it could not be looked at (errno), when kMissing
};
ZentHostEntry ZentLookAtHostPath(const std::string& path);

// What stands for the machine's drives in prefix `prefix`: its dosdevices directory (a
// prefix without one has never been prepared). On Windows the prefix is the machine
// itself, whose drives are always there: kDirectory.
ZentHostKind ZentPrefixDriveMap(const std::string& prefix);

// The directory part of host path `path`: "" when it has none, "/" for a file at the root.
std::string ZentHostParent(const std::string& path);

// Creates host directory `path` with every missing parent (existing ones are fine, also
// when another process creates them at the same time). On failure returns false with
// `error` saying why (the system's reason, and the directory on the way that could not be
// made when it is not `path` itself).
bool ZentCreateHostDirectories(const std::string& path, std::string* error);
