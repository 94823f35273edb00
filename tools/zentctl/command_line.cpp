/*
 * Turns argv into a CommandLine in one pass from left to right. The first plain argument becomes
 * the command and later ones its arguments. Global options are handled on the spot; any other
 * option is looked up in the list of the command found so far, which is why it has to follow the
 * command. The first error ends the pass and leaves the result partly filled, so it is of use only
 * when true is returned.
 */
#include "tools/zentctl/command_line.h"

#include <algorithm>

namespace zentctl {

namespace {

// Splits "--name=value" into its parts; `value` stays unset without '='.
void SplitInline(const std::string& arg, std::string& name, std::optional<std::string>& value) {
    // Only the first '=' splits, so "--type=a=b" has the value "a=b". "--type=" gives a value that
    // is set but empty, which differs from none.
    std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        name = arg;
        value.reset();
        return;
    }
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv,
                      const std::vector<OptionDef>& (*commandOptions)(const std::string&),
                      CommandLine& out, std::string& error) {
    out = CommandLine{};
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (out.command.empty()) {
                out.command = arg;
            } else {
                out.arguments.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name;
        std::optional<std::string> value;
        // Reading arg[1] is in range because a lone "-" was taken as a plain argument above.
        if (arg[1] != '-') {
            // A one-letter option takes the rest of its argument as its value, as the
            // usual SNMP tools read "-cpublic"; no '=' is split off.
            name = arg.substr(0, 2);
            if (arg.size() > 2) {
                value = arg.substr(2);
            }
        } else {
            SplitInline(arg, name, value);
        }
        if (name == "-h" || name == "--help") {
            out.help = true;
            continue;
        }
        if (name == "--version" && out.command.empty()) {
            out.version = true;
            continue;
        }
        if (name == "--prefix") {
            if (!value) {
                if (i + 1 >= argc) {
                    error = "--prefix needs a directory";
                    return false;
                }
                // The next argument is taken whatever it looks like, even when it starts with a
                // dash.
                value = argv[++i];
            }
            if (value->empty()) {
                error = "--prefix needs a directory";
                return false;
            }
            out.prefix = *value;
            continue;
        }
        if (out.command.empty()) {
            error = "unknown option '" + name + "' (command options go after the command)";
            return false;
        }
        const auto& known = commandOptions(out.command);
        auto def = std::find_if(known.begin(), known.end(), [&](const OptionDef& s) {
            return name == s.name || (s.shortName != nullptr && name == s.shortName);
        });
        if (def == known.end()) {
            error = "unknown option '" + name + "' for '" + out.command + "'";
            return false;
        }
        // From here on the long name stands for both forms, so commands look up "--community" and
        // never "-c".
        name = def->name;
        if (def->takesValue && !value) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!def->takesValue && value) {
            error = name + " takes no value";
            return false;
        }
        // The map overwrites an earlier value while the list grows: "-c a -c b" leaves "b" in the
        // map and both in the list.
        out.options[name] = value.value_or("");
        out.optionList.emplace_back(name, value.value_or(""));
    }
    return true;
}

}  // namespace zentctl
