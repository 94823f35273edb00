/*
 * Turns the outcome of a fleet run into text for people or programs. FleetHeader goes before the
 * records, FleetRecord renders one host in the chosen format, and FleetProgress and FleetSummary
 * condense the run's counts. The functions keep no state, and the three record formats take the
 * answer's word from FleetAnswerText, so they agree on what counts as an error.
 */
#include "tools/zentctl/fleet_output.h"

#include <cstdio>
#include <sstream>

#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/text_util.h"

namespace zentctl {

namespace {

std::string Seconds(double seconds, int decimals) {
    char text[32];
    // The `*` takes the precision from `decimals`: 1.23456 with 3 gives "1.235". The size argument
    // cuts an overlong number instead of writing past the array.
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    return text;
}

}  // namespace

const char* FleetAnswerText(std::int32_t answer) {
    return answer == 0 ? "yes" : answer == 1 ? "no" : "error";
}

std::int32_t FleetAnswerCode(std::int32_t answer) {
    return answer == 0 || answer == 1 ? answer : 2;
}

std::string FleetHeader(FleetFormat format) {
    return format == FleetFormat::kCsv ? "host,address,answer,code,elapsed_ms,reason\r\n" : "";
}

std::string CsvField(const std::string& text) {
    // A field with none of these four characters goes out as it is. Otherwise it is wrapped and
    // its quotes doubled: `5" disk` becomes `"5"" disk"`.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string FleetRecord(FleetFormat format, const FleetHost& host, const FleetResult& result) {
    // Integer division drops the rest, while the text format rounds: 1234999 us is 1234 in JSON
    // and CSV but "1.235 s" in text.
    const std::int64_t elapsedMs = result.elapsedUs / 1000;
    switch (format) {
        case FleetFormat::kJson: {
            std::ostringstream out;
            JsonWriter json(out);
            json.BeginObject();
            json.Key("host");
            json.String(host.name);
            json.Key("address");
            json.String(host.address);
            json.Key("answer");
            json.String(FleetAnswerText(result.answer));
            json.Key("code");
            json.Number(FleetAnswerCode(result.answer));
            json.Key("reason");
            json.String(result.reason);
            json.Key("elapsed_ms");
            json.Number(elapsedMs);
            json.EndObject();
            return out.str();
        }
        case FleetFormat::kCsv:
            // The column order must match FleetHeader. Only name, address and reason can need
            // quoting; the other columns are fixed words or numbers.
            return CsvField(host.name) + "," + CsvField(host.address) + "," +
                   FleetAnswerText(result.answer) + "," +
                   std::to_string(FleetAnswerCode(result.answer)) + "," +
                   std::to_string(elapsedMs) + "," + CsvField(result.reason) + "\r\n";
        case FleetFormat::kText:
            break;
    }
    // Agents' texts end up in the reason: their control bytes are shown, not sent to the
    // terminal.
    return Printable(host.name) + ": " + FleetAnswerText(result.answer) + " (" +
           Seconds(static_cast<double>(result.elapsedUs) / 1e6, 3) + " s) " +
           Printable(result.reason) + "\n";
}

std::string FleetProgress(const FleetCounts& counts, std::size_t total, double seconds) {
    return std::to_string(counts.done) + "/" + std::to_string(total) + "  yes " +
           std::to_string(counts.yes) + "  no " + std::to_string(counts.no) + "  error " +
           std::to_string(counts.error) + "  elapsed " + Seconds(seconds, 1) + " s";
}

std::string FleetSummary(const FleetCounts& counts, double seconds) {
    // Only a count of exactly 1 takes the singular; an empty run reads "0 hosts: ".
    return std::to_string(counts.done) + (counts.done == 1 ? " host: " : " hosts: ") +
           std::to_string(counts.yes) + " yes, " + std::to_string(counts.no) + " no, " +
           std::to_string(counts.error) + " error in " + Seconds(seconds, 1) + " s";
}

}  // namespace zentctl
