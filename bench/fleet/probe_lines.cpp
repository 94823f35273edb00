/*
 * Reads probe output line by line with a small hand-written scanner that moves a single position
 * forward through the text. The object parser asks the scanner for punctuation, keys and values in
 * turn and gives up at the first mismatch. Values are stored as text under their keys, and the
 * named members are filled from that map once the whole line has been accepted.
 */
#include "bench/fleet/probe_lines.h"

#include <cstdlib>
#include <sstream>

namespace fleetbench {

namespace {

// Holds a reference to the text, so the string must outlive the scanner.
class Scanner {
  public:
    explicit Scanner(const std::string& text) : text_(text) {}

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }
    // Consumes the character only on a match, though leading space is skipped either way. A caller
    // can therefore test for one character and then try another.
    bool Take(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        SkipSpace();
        return pos_ == text_.size();
    }
    char Peek() {
        SkipSpace();
        // The null character stands for the end of the text.
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    // A string; \uXXXX escapes outside ASCII are kept as '?', which is enough to compare
    // host names and answers.
    bool String(std::string* out) {
        if (!Take('"'))
            return false;
        out->clear();
        // Reads the text directly instead of through Take, so spaces inside the string are kept.
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (pos_ >= text_.size())
                return false;
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out->push_back('\n');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size())
                        return false;
                    const long code = std::strtol(text_.substr(pos_, 4).c_str(), nullptr, 16);
                    out->push_back(code < 0x80 ? static_cast<char>(code) : '?');
                    pos_ += 4;
                    break;
                }
                default:
                    // An escaped quote, backslash or slash stands for itself.
                    out->push_back(e);
            }
        }
        return false;
    }

    // A number or a literal, as its text.
    bool Bare(std::string* out) {
        SkipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
               text_[pos_] != ' ')
            ++pos_;
        *out = text_.substr(start, pos_ - start);
        if (out->empty())
            return false;
        if (*out == "true" || *out == "false" || *out == "null")
            return true;
        char* end = nullptr;
        std::strtod(out->c_str(), &end);
        // strtod must consume the whole token: 12.5 passes, 12ms does not. A nested object or
        // array fails here too, which keeps the format flat.
        return end != nullptr && *end == '\0';
    }

  private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// On false, *out may hold the fields read before the mismatch, so use it only after true.
bool ParseProbeLine(const std::string& line, ProbeLine* out) {
    *out = ProbeLine();
    Scanner scan(line);
    if (!scan.Take('{'))
        return false;
    if (!scan.Take('}')) {
        do {
            std::string key;
            std::string value;
            if (!scan.String(&key) || !scan.Take(':'))
                return false;
            const bool ok = scan.Peek() == '"' ? scan.String(&value) : scan.Bare(&value);
            if (!ok)
                return false;
            // A repeated key keeps its last value.
            out->fields[key] = value;
        } while (scan.Take(','));
        if (!scan.Take('}'))
            return false;
    }
    if (!scan.AtEnd())
        return false;
    // Indexing adds an empty entry when the key is absent, so a missing host or answer reads as an
    // empty string. The find below adds nothing and lets elapsedMs stay at -1.
    out->host = out->fields["host"];
    out->answer = out->fields["answer"];
    const auto elapsed = out->fields.find("elapsed_ms");
    if (elapsed != out->fields.end() && !elapsed->second.empty())
        out->elapsedMs = std::strtol(elapsed->second.c_str(), nullptr, 10);
    return true;
}

std::vector<ProbeLine> ParseProbeOutput(const std::string& text, int* malformed) {
    std::vector<ProbeLine> lines;
    *malformed = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, including a lone carriage return, count neither as parsed nor as malformed.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        ProbeLine parsed;
        if (ParseProbeLine(line, &parsed))
            lines.push_back(parsed);
        else
            ++*malformed;
    }
    return lines;
}

}  // namespace fleetbench
