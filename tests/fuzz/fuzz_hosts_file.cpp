// The parser of the prefix's hosts file: written by hand or by tools, so any bytes may be
// in it. Besides not crashing, every name it indexes answers within the limits, and the
// addresses of an answer are distinct.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winsock/hosts_table.h"
#include "platform/winsock/winsock.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The blank-separated words of `text`, at most `count` of them, as look-ups to try.
std::vector<std::string> Words(std::string_view text, std::size_t count) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty() && words.size() < count) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty() && words.size() < count) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zent_hosts::HostsTable table(text);
    Check(table.Text() == text);
    for (const std::string& word : Words(text, 64)) {
        zent_hosts::HostsAnswer answer;
        zent_hosts::Address address;
        if (zent_hosts::ParseDottedQuad(word, &address)) {
            Check(word.size() >= 7 && word.size() <= 15);
        }
        if (!table.Find(word, &answer)) {
            continue;
        }
        Check(!answer.name.empty());
        Check(!answer.addresses.empty());
        Check(answer.addresses.size() <= ZENT_HOSTS_NAME_MAX_ADDRESSES);
        std::vector<zent_hosts::Address> sorted = answer.addresses;
        std::sort(sorted.begin(), sorted.end());
        Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
        // The official name and aliases come from the first line naming the word.
        bool named = false;
        std::vector<std::string> names = answer.aliases;
        names.push_back(answer.name);
        for (const std::string& name : names) {
            Check(!name.empty() && name.find_first_of(" \t\r\n#") == std::string::npos);
            named = named || (name.size() == word.size() &&
                              std::equal(name.begin(), name.end(), word.begin(),
                                         [](char a, char b) { return Lower(a) == Lower(b); }));
        }
        Check(named);
    }
    return 0;
}
