// Writes the seed corpus of fuzz_snmp_decode: the captured packets, the table of malformed
// packets, and the PDU part of each captured packet, one file each, into the given folder.
#include <cstdio>
#include <string>

#include "tests/support/coder/coder_packets.h"

namespace {

bool write_file(const std::string& path, const codertest::Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    int written = 0;
    bool ok = true;
    for (const codertest::Fixture& f : codertest::fixture_packets()) {
        ok &= write_file(folder + "/fixture_" + f.name, f.bytes);
        ++written;
        SnmpMessage* message = nullptr;
        if (snmp_message_decode(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &message) ==
            SNMP_CODER_OK) {
            ok &= write_file(folder + "/pdu_" + f.name,
                             codertest::Bytes(message->pdu, message->pdu + message->pduLength));
            ++written;
        }
        snmp_message_free(message);
    }
    int index = 0;
    for (const codertest::Malformed& m : codertest::malformed_packets()) {
        ok &= write_file(folder + "/malformed_" + std::to_string(index++), m.bytes);
        ++written;
    }
    std::printf("%d seeds written to %s\n", written, folder.c_str());
    return ok ? 0 : 1;
}
