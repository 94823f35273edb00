// Small text helpers for the command line and its files (ASCII case rules, as the
// console's own names use).
#pragma once

#include <string>
#include <string_view>

namespace zentctl {

std::string Trim(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text with every control byte (below 0x20, and 0x7F) written as \xNN, so that stored
// values can never drive the terminal they are shown on.
std::string Printable(std::string_view text);

// The first control byte of the text (below 0x20, or 0x7F), or -1 when it has none.
int FirstControlByte(std::string_view text);

}  // namespace zentctl
