// Writes the seed corpus of fuzz_profile_text: profile files of the shapes the console and
// its installers write (sections, keys, quoted values, comments, line-end styles, a
// byte-order mark), so that the fuzzer starts from text the parser knows.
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
        {"console",
         "[Setup]\nDatabase Path=.\\DATABASE\nODBC source=REZIviRU\n\n"
         "[SNMP Setup]\nBitmaps Path = .\\DATABASE\\BITMAPS\nNM_WSAVERS=1.1\n"
         "[Third Party Applications]\n12=g:\\tldev\\bin\\tool.exe\n"},
        {"win_ini_crlf",
         "[Tarnlink user info]\r\nINI file=C:\\ZENT\\ZENTGR.INI\r\n\r\n"
         "[MapViewer]\r\nUpColor=0,255,0\r\n"},
        {"bom_quotes",
         "\xEF\xBB\xBF; settings\n[Eventd Setup]\nNM_EVENTD_HOST = \"host one\"\n"
         "USERNAME='admin'\n  [ Setup ]  \nkey=\nnot a key\n=no name\n"},
        {"repeats", "[a]\nk=1\n[A]\nK=2\nk=3\n[b\nx=[y]\n;[c]\n"},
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
