// The parser of profile (INI) text: the files are written by hand, by other programs and by
// installers, so any bytes may be in them. Besides not crashing, the parse must be stable:
// the text it writes back parses into the same lines, and a key it finds is a key of the
// section asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/profile_text.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zent_profile::IniText ini(text);

    const zent_profile::IniText again(ini.Join());
    Check(again.lines.size() == ini.lines.size());
    Check(again.bom == ini.bom);
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        Check(again.lines[i].kind == ini.lines[i].kind);
        Check(again.lines[i].name == ini.lines[i].name);
        Check(again.lines[i].value == ini.lines[i].value);
    }

    // Every key is found again under its section by its name in upper case, unless an
    // earlier key of the same name or an earlier header of the same section comes first.
    std::string section;
    bool inSection = false;
    for (const zent_profile::Line& line : ini.lines) {
        if (line.kind == zent_profile::Line::kSection) {
            section = line.name;
            inSection = true;
            continue;
        }
        if (line.kind != zent_profile::Line::kKey || !inSection) {
            continue;
        }
        std::string upper = line.name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        const zent_profile::Line* found = ini.FindKey(section, upper);
        if (found != nullptr) {
            Check(found->kind == zent_profile::Line::kKey);
            Check(zent_profile::SameName(found->name, line.name));
        }
        const long header = ini.FindSection(section);
        Check(header >= 0 && static_cast<std::size_t>(header) < ini.lines.size());
        Check(ini.SectionEnd(static_cast<std::size_t>(header)) <= ini.lines.size());
    }
    return 0;
}
