// Small text helpers for the command line and its files (ASCII case rules, as the
// console's own names use).
#pragma once

#include <string>
#include <string_view>

namespace zentctl {

std::string Trim(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace zentctl
