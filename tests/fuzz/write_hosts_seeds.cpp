// Writes the seed corpus of fuzz_hosts_file: hosts files of the shapes people and tools
// write (comments, aliases, tabs, CRLF line ends, IPv6 lines, repeated names, malformed
// addresses), so that the fuzzer starts from text the parser knows.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, std::string> seeds[] = {
        {"lab",
         "# agents of the lab\r\n127.0.0.21   agent-one Agent-Alias   # first\r\n"
         "::1          agent-six\n\t10.1.2.30\tagent-two\n10.1.2.31 agent-two\n"},
        {"odd",
         "not-an-address agent-bad\n1.2.3\n256.1.1.1 big\n0001.2.3.4 zeros\n"
         "1.2.3.4.5 five\n127.0.0.1\n#127.0.0.2 commented\n127.0.0.3 a#b c\n"},
        {"repeats", "10.0.0.1 many\n10.0.0.2 many\n10.0.0.1 many MANY\n10.0.0.3 other many\n"},
        {"blocklist", "0.0.0.0 ads.example\n0.0.0.0 tracker.example\n0.0.0.0 ads.example\n"},
    };
    for (const auto& [name, text] : seeds) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}
