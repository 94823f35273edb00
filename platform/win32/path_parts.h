// Splitting a path into its components with "." and ".." resolved by their text, for both
// Windows and host paths. Internal to the platform.
#pragma once

#include <string>
#include <vector>

namespace zent_path {

// The components of `path` split at `separator`, without empty and "." components, each
// ".." taking away the one before it (and stopping at the start). With `windowsNames`,
// trailing dots and blanks are dropped from each component, as Windows drops them, and a
// component of only dots and blanks names nothing.
std::vector<std::string> Components(const std::string& path, char separator, bool windowsNames);

}  // namespace zent_path
