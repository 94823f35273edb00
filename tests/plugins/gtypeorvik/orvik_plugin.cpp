/*
 * Builds the trace text a test expects and cuts the run-dependent table address out of the text
 * read back, so both compare as plain strings.
 */
#include "tests/plugins/gtypeorvik/orvik_plugin.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace orvik_test {

std::string PluginPath() {
    return ZENT_ORVIK_PLUGIN;
}

std::string PrepareTraceDrive(const zent_test::TempPrefix& prefix) {
    prefix.LinkDrive('g', prefix.MakeDir("gdrive"));
    prefix.MakeDir("gdrive/Quillmark");
    return "gdrive/Quillmark/orviktrace.txt";
}

std::string ExpectedTrace(const std::string& serverName, const std::string& ipAddr, int oid,
                          int instances, bool yes) {
    // The l before the line end is the suffix after the address digits; WithoutAddress turns 1234l
    // into l to match.
    return "GTYPEORVIK.DLL ServerName = " + serverName + ", ip addr = " + ipAddr +
           ", OID = " + std::to_string(oid) + "\r\n" +
           "GTYPEORVIK.DLL instances = " + std::to_string(instances) +
           ", rowpos = 2, type = Korvex ORVIK, pFirmTable = l\r\n" + "GTYPEORVIK.DLL returning " +
           (yes ? "ZENT_YES" : "ZENT_NO") + "\r\n";
}

std::string WithoutAddress(const std::string& trace) {
    const std::string marker = "pFirmTable = ";
    const std::size_t at = trace.find(marker);
    if (at == std::string::npos) {
        return "<no address>";
    }
    std::size_t end = at + marker.size();
    while (end < trace.size() && std::isdigit(static_cast<unsigned char>(trace[end]))) {
        ++end;
    }
    // Without this check a trace lacking digits, such as pFirmTable = l, would equal the expected
    // text and hide a missing address.
    if (end == at + marker.size()) {
        return "<no address>";
    }
    return trace.substr(0, at + marker.size()) + trace.substr(end);
}

}  // namespace orvik_test
