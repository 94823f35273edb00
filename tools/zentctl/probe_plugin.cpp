/*
 * Carries a single probe from a plug-in path to a result. LoadProbePlugin yields the exported
 * function, KitDecisionOf picks a built-in decision from the file name, and ProbeRecord packs the
 * host's texts into the fixed-width record. AskPlugin then takes that record to the built-in
 * decision or, when there is none, to the export, which needs the module to be still loaded.
 */
#include "tools/zentctl/probe_plugin.h"

#include <cctype>
#include <cstring>

#include "plugins/common/probe_request.h"
#include "plugins/gtypeorvik/orvik_probe.h"
#include "plugins/gtypetessa/tessa_probe.h"
#include "tools/zentctl/commands.h"

namespace zentctl {

// An option that was given wins even with an empty value. The fallback must not be null, because a
// std::string is built from it.
std::string Option(const CommandLine& line, const char* name, const char* fallback) {
    const auto it = line.options.find(name);
    return it != line.options.end() ? it->second : fallback;
}

// Both kinds of slash end a directory, and the name is cut at its first dot: "kit\GTypeTessa.dll"
// gives "gtypetessa" and "lib/gtypeorvik.so.1" gives "gtypeorvik".
std::string PluginStem(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = stem.find('.'); dot != std::string::npos) {
        stem.resize(dot);
    }
    for (char& c : stem) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return stem;
}

// Goes by the file name alone, so a copy of gtypetessa under another name is asked through its
// export instead.
KitDecision KitDecisionOf(const std::string& pluginPath) {
    const std::string stem = PluginStem(pluginPath);
    return stem == "gtypetessa"   ? KitDecision::kTessa
           : stem == "gtypeorvik" ? KitDecision::kOrvik
                                  : KitDecision::kNone;
}

// A text must be shorter than the slot to leave room for the terminating zero: 16 bytes hold at
// most 15 characters. An embedded zero is refused because a reader would stop there. On false the
// slot is left untouched.
bool FillSlot(char* slot, std::size_t width, const std::string& text) {
    if (text.size() >= width || text.find('\0') != std::string::npos) {
        return false;
    }
    std::memset(slot, 0, width);
    std::memcpy(slot, text.data(), text.size());
    return true;
}

ServerProbeInfo ProbeRecord(const std::string& name, const std::string& address,
                            const std::string& getCommunity, const std::string& setCommunity,
                            std::int32_t oid) {
    // Starts all zero, and the results of FillSlot are not looked at: a text that does not fit
    // leaves its field empty without a word. Callers therefore check the lengths beforehand, as
    // the fleet run does.
    ServerProbeInfo info{};
    info.Oid = oid;
    FillSlot(info.szServerName, sizeof info.szServerName, name);
    FillSlot(info.szIpAddr, sizeof info.szIpAddr, address);
    FillSlot(info.szGetCommunity, sizeof info.szGetCommunity, getCommunity);
    FillSlot(info.szSetCommunity, sizeof info.szSetCommunity, setCommunity);
    return info;
}

// The built-in decisions never touch export_; it is called only for kNone and must then be valid.
FleetResult AskPlugin(KitDecision kit, const ProbeSettings& settings, ZENTIsMyTypeProc export_,
                      const ServerProbeInfo& info) {
    switch (kit) {
        case KitDecision::kTessa: {
            const ProbeOutcome outcome = TessaProbe(ReadProbeRequest(info), settings);
            return FleetResult{outcome.answer, outcome.reason, 0};
        }
        case KitDecision::kOrvik: {
            const ProbeOutcome outcome = OrvikProbe(ReadProbeRequest(info), settings, nullptr);
            return FleetResult{outcome.answer, outcome.reason, 0};
        }
        case KitDecision::kNone:
            break;
    }
    // The plug-in may keep the pointer for its call only; a copy of its own is what it gets.
    ServerProbeInfo copy = info;
    const std::int32_t answer = export_(&copy);
    if (answer == ZENT_YES || answer == ZENT_NO || answer == ZENT_ERROR) {
        return FleetResult{answer, "answered by the plug-in", 0};
    }
    // The odd answer is passed on unchanged, so that the fleet's reporter can recognise it and end
    // the run with EXIT_BAD_PLUGIN.
    return FleetResult{
        answer, "the plug-in answered " + std::to_string(answer) + ", which is not 0, 1 or 2", 0};
}

// On success the caller owns the module and must free it only after the last call through probe.
// On failure the module is null, so there is nothing to free, and probe is not set.
bool LoadProbePlugin(const std::string& path, HMODULE& module, ZENTIsMyTypeProc& probe) {
    // rfind from position 0 can match only at the start, so this asks whether the path begins with
    // a slash. Such a path goes to the host loader, any other to LoadLibraryA.
    module =
        path.rfind('/', 0) == 0 ? ZentLoadHostLibrary(path.c_str()) : LoadLibraryA(path.c_str());
    if (module == nullptr) {
        Complain("cannot load the plug-in " + path + ": " + ZentLastLoadError());
        return false;
    }
    // FARPROC stands for any procedure; the detour through a plain function pointer type
    // says that the real signature is known here.
    const FARPROC proc = GetProcAddress(module, "ZENTIsMyType");
    if (proc == nullptr) {
        Complain("the plug-in " + path + " does not export ZENTIsMyType");
        FreeLibrary(module);
        module = nullptr;
        return false;
    }
    // A table under the name would be jumped into, and the process would die of it.
    if (ZentGetExportKind(module, "ZENTIsMyType") != ZentExportKind::kFunction) {
        Complain("the plug-in " + path +
                 " exports ZENTIsMyType as data: ZENTIsMyType is not a function");
        FreeLibrary(module);
        module = nullptr;
        return false;
    }
    probe = reinterpret_cast<ZENTIsMyTypeProc>(reinterpret_cast<void (*)()>(proc));
    return true;
}

}  // namespace zentctl
