// zentctl init: prepares a console environment, creating only what is missing.
#include <iostream>
#include <vector>

#include "tools/zentctl/commands.h"
#include "tools/zentctl/console_env.h"
#include "tools/zentctl/exit_codes.h"
#include "tools/zentctl/share_dir.h"

namespace zentctl {

// Refuses stray arguments, settles which subtype table to use and hands the work to InitConsole,
// then prints every step that was recorded before it looks at the outcome, so a run that stops
// halfway still shows what was created or kept.
int RunInit(const CommandLine& line) {
    if (!line.arguments.empty()) {
        Complain("init takes no arguments (got '" + line.arguments.front() + "')");
        return EXIT_USAGE;
    }
    auto option = line.options.find("--subtypes");
    std::string subtypeFile = option != line.options.end()
                                  ? option->second
                                  : ShareDirectory() + "/subtypes.tsv";

    std::vector<InitStep> steps;
    std::string error;
    InitOutcome outcome = InitConsole(subtypeFile, steps, error);
    for (const auto& step : steps) {
        std::cout << (step.created ? "created  " : "kept     ") << step.what << "\n";
    }
    if (outcome != InitOutcome::Ready) {
        Complain("init stopped: " + error);
        // Only an unusable subtype file counts as bad input; any other outcome except Ready ends
        // with EXIT_FAILED.
        return outcome == InitOutcome::BadSubtypeFile ? EXIT_BAD_INPUT : EXIT_FAILED;
    }
    std::cout << "The console environment in " << PrefixDirectory() << " is ready.\n";
    return EXIT_OK;
}

}  // namespace zentctl
