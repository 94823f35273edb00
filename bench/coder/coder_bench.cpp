// Encoding and decoding speed of our SNMPv1 coder against Net-SNMP's library on the same
// messages: a GET request of two variables and a GetResponse of 16. Each benchmark pair
// does the same work; after the run the ratios (Net-SNMP time / our time) are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/coder/netsnmp_ops.h"
#include "snmplib/coder/snmp_coder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends one variable; a GET passes a null `value`. The name is freed once the varbind is
// appended, so this relies on snmp_varbind_create keeping no pointer to the oid it is given.
void add(SnmpPdu* pdu, std::vector<DWORD> name, const SnmpValue* value) {
    SnmpOid* oid = snmp_oid_create(name.data(), static_cast<DWORD>(name.size()));
    snmp_pdu_append(pdu, snmp_varbind_create(oid, value));
    snmp_oid_free(oid);
}

// GET of sysName.0 and sysUpTime.0, as snmpget sends it.
SnmpPdu* make_get() {
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_GET, 0x79DF140F, 0, 0);
    add(pdu, {1, 3, 6, 1, 2, 1, 1, 5, 0}, nullptr);
    add(pdu, {1, 3, 6, 1, 2, 1, 1, 3, 0}, nullptr);
    return pdu;
}

// A GetResponse with 16 variables of an interface-table row and the system group.
SnmpPdu* make_response16() {
    SnmpPdu* pdu = snmp_pdu_create(SNMP_PDU_RESPONSE, 0x0E49ADC2, 0, 0);
    for (DWORD column = 1; column <= 16; ++column) {
        SnmpValue value{};
        DWORD objectId[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
        BYTE address[] = {127, 0, 0, 1};
        // Spreads six value types over the columns: remainders 1 to 4 occur three times in 1..16,
        // 5 and 0 twice. Columns 6 and 12, for example, become the integers 6000 and 12000. The
        // type follows from the remainder, not from what that column holds in a real interface
        // table.
        switch (column % 6) {
            case 0:
                value.type = SNMP_TYPE_INTEGER;
                value.signedValue = static_cast<LONG>(column * 1000);
                break;
            case 1:
                value.type = SNMP_TYPE_OCTET_STRING;
                value.octets = snmp_octets_from_string("eth0 interface description");
                break;
            case 2:
                value.type = SNMP_TYPE_COUNTER;
                // Stays above 2^31, so BER needs a leading zero octet to keep the number positive:
                // column 2 gives 3999999998, five content octets instead of four.
                value.unsignedValue = 4000000000u - column;
                break;
            case 3:
                value.type = SNMP_TYPE_GAUGE;
                value.unsignedValue = 10000000;
                break;
            case 4:
                value.type = SNMP_TYPE_OBJECT_ID;
                value.oid = snmp_oid_create(objectId, 10);
                break;
            default:
                value.type = SNMP_TYPE_IPADDRESS;
                value.octets = snmp_octets_create(address, 4);
                break;
        }
        add(pdu, {1, 3, 6, 1, 2, 1, 2, 2, 1, column, 1}, &value);
        snmp_value_clear(&value);
    }
    return pdu;
}

// Our whole-message encoding of a PDU, for the decoders and as a check.
Bytes encode_ours(SnmpPdu* pdu, SnmpMessage* message) {
    // The PDU is encoded first because the message is built around that encoding, which can be
    // released only once the message is complete. The bytes are then read from the message's own
    // buffer.
    snmp_pdu_encode(pdu);
    snmp_message_encode(message, pdu);
    snmp_pdu_release_encoding(pdu);
    return Bytes(message->encoded, message->encoded + message->encodedLength);
}

// One message in the forms the loops need: `pdu` and `message` for our encoder, `bytes` as input
// of both decoders, `theirs` for Net-SNMP's encoder. Copies share the pointers; the instances are
// function statics that last until the process ends.
struct Workload {
    SnmpPdu* pdu;
    SnmpMessage* message;
    Bytes bytes;
    coderbench::NetSnmpEncoder* theirs;
};

// Takes over `pdu`. Our encoding comes first, since Net-SNMP's encoder is made by parsing those
// bytes; encoding them back and comparing shows whether both sides produce the same message. One
// warning covers a refused message, a failed encoding (length 0) and differing bytes.
Workload make_workload(SnmpPdu* pdu) {
    SnmpOctets* community = snmp_octets_from_string("public");
    Workload w{pdu, snmp_message_create(SNMP_VERSION_1, community), {}, nullptr};
    snmp_octets_free(community);
    w.bytes = encode_ours(w.pdu, w.message);
    w.theirs = coderbench::netsnmp_encoder_create(w.bytes);
    Bytes check;
    if (w.theirs == nullptr || coderbench::netsnmp_encode_once(w.theirs, &check) == 0 ||
        check != w.bytes) {
        std::fprintf(stderr, "warning: Net-SNMP's encoding differs from ours\n");
    }
    return w;
}

Workload& get_request() {
    // Built on the first call and shared by the encode and decode benchmarks. Callers evaluate it
    // as an argument, before the timed loop starts, so building and checking are not measured.
    static Workload w = make_workload(make_get());
    return w;
}

Workload& response16() {
    static Workload w = make_workload(make_response16());
    return w;
}

void encode_ours_loop(benchmark::State& state, Workload& w) {
    for (auto _ : state) {
        snmp_pdu_encode(w.pdu);
        snmp_message_encode(w.message, w.pdu);
        snmp_pdu_release_encoding(w.pdu);
        benchmark::DoNotOptimize(w.message->encoded);
    }
}

void encode_theirs_loop(benchmark::State& state, Workload& w) {
    for (auto _ : state) {
        // A null `out` skips the copy of the result, just as our loop leaves the bytes in the
        // message.
        benchmark::DoNotOptimize(coderbench::netsnmp_encode_once(w.theirs, nullptr));
    }
}

void decode_ours_loop(benchmark::State& state, Workload& w) {
    for (auto _ : state) {
        SnmpMessage* message = nullptr;
        SnmpPdu* pdu = nullptr;
        snmp_message_decode(w.bytes.data(), static_cast<DWORD>(w.bytes.size()), &message);
        // Reads the PDU's bytes out of the decoded message, so the message must stay alive until
        // this returns. Both frees are timed, as Net-SNMP's side also releases its PDU in each
        // pass.
        snmp_pdu_decode(message->pdu, message->pduLength, &pdu);
        benchmark::DoNotOptimize(pdu);
        snmp_pdu_free(pdu);
        snmp_message_free(message);
    }
}

void decode_theirs_loop(benchmark::State& state, Workload& w) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(coderbench::netsnmp_decode_once(w.bytes));
    }
}

void BM_EncodeGet_Ours(benchmark::State& s) {
    encode_ours_loop(s, get_request());
}
void BM_EncodeGet_NetSnmp(benchmark::State& s) {
    encode_theirs_loop(s, get_request());
}
void BM_DecodeGet_Ours(benchmark::State& s) {
    decode_ours_loop(s, get_request());
}
void BM_DecodeGet_NetSnmp(benchmark::State& s) {
    decode_theirs_loop(s, get_request());
}
void BM_EncodeResponse16_Ours(benchmark::State& s) {
    encode_ours_loop(s, response16());
}
void BM_EncodeResponse16_NetSnmp(benchmark::State& s) {
    encode_theirs_loop(s, response16());
}
void BM_DecodeResponse16_Ours(benchmark::State& s) {
    decode_ours_loop(s, response16());
}
void BM_DecodeResponse16_NetSnmp(benchmark::State& s) {
    decode_theirs_loop(s, response16());
}

// PrintRatios finds results by these names: BM_, the work, then _Ours or _NetSnmp. Renaming one
// function drops its pair from the ratios.
BENCHMARK(BM_EncodeGet_Ours);
BENCHMARK(BM_EncodeGet_NetSnmp);
BENCHMARK(BM_DecodeGet_Ours);
BENCHMARK(BM_DecodeGet_NetSnmp);
BENCHMARK(BM_EncodeResponse16_Ours);
BENCHMARK(BM_EncodeResponse16_NetSnmp);
BENCHMARK(BM_DecodeResponse16_Ours);
BENCHMARK(BM_DecodeResponse16_NetSnmp);

// Console output as usual, plus the CPU time per iteration of each benchmark (the median
// with --benchmark_repetitions), kept for the ratios. Both sides use the same time unit.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A single run, or the median of repetitions when those are asked for.
            bool single = run.run_type == Run::RT_Iteration && run.iterations > 0;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) {
                // The key is the bare function name, the same for single runs and aggregates, so a
                // median replaces what its repetitions left: after 10, 12 and 14 the map holds 14,
                // then the median 12.
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nNet-SNMP time / our time (target: 2.0 or more)\n");
        for (const char* work :
             {"EncodeGet", "DecodeGet", "EncodeResponse16", "DecodeResponse16"}) {
            auto ours = times_.find(std::string("BM_") + work + "_Ours");
            auto theirs = times_.find(std::string("BM_") + work + "_NetSnmp");
            // A pair is left out when a filter kept either side from running, or when our time
            // would be a zero divisor. Otherwise 500 for ours and 1250 for Net-SNMP print as 2.50,
            // which meets the target.
            if (ours == times_.end() || theirs == times_.end() || ours->second <= 0) {
                continue;
            }
            std::printf("  %-18s ours %9.1f  Net-SNMP %9.1f  ratio %5.2f\n", work, ours->second,
                        theirs->second, theirs->second / ours->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
