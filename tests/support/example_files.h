// The files the two example applications name, staged on drive g: of a test prefix.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_prefix.h"

namespace zent_test {

// Windows paths of the example programs, plug-ins and bitmaps.
const std::vector<std::string>& ExampleFiles();

// Links drive g: to a fresh directory of the prefix and creates every example file there
// (small placeholder contents). Returns the host directory of g:\.
std::string StageExampleFiles(const TempPrefix& prefix);

// The host path under `gRoot` of a g:\ Windows path.
std::string OnDriveG(const std::string& gRoot, const std::string& windowsPath);

// Source-tree paths of the shipped sample data.
std::string SharedFile(const std::string& relative);

}  // namespace zent_test
