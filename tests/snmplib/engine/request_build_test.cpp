// Building, comparing and cancelling requests, opening endpoints and the argument checks
// of the engine: everything that needs no agent.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_coder.h"
#include "snmplib/engine/snmp_engine.h"
#include "snmplib/text/value_text.h"
#include "tests/support/status_matchers.h"
#include "tests/support/temp_prefix.h"

namespace {

using zent_test::EngineIs;

std::vector<std::string> Names(const SnmpPdu* pdu) {
    std::vector<std::string> out;
    for (const SnmpVarBind* b = pdu->first; b != nullptr; b = b->next) {
        std::string text;
        for (WORD i = 0; i < b->name->count; ++i)
            text += (i ? "." : "") + std::to_string(b->name->components[i]);
        out.push_back(text);
    }
    return out;
}

// Parses text into a value of the given kind. A failed parse is recorded by EXPECT and does not
// stop the caller, which then gets whatever v holds. Results can hold octets, so callers release
// them with snmp_value_clear.
SnmpValue FromText(const char* text, LONG kind) {
    SnmpValue v{};
    EXPECT_THAT(nms_snmp_value_from_text(text, &kind, &v), EngineIs(NMS_SNMP_OK));
    return v;
}

// Follows the counter through its stages: seeded on first use, counted up by one per draw, left
// alone when the caller brings an id, and seeded again once it has passed the bound. The steps
// depend on each other, since later expectations are offsets from first.
TEST(RequestIds, CountUpFromATimeProcessAndCopySeedAndReseedPastTheBound) {
    // Zero stands for a counter that has not been seeded, so the next draw has to compute a seed.
    // Without this reset the result would depend on which tests ran earlier in the process.
    nms_snmp_set_request_id_counter(0);
    DWORD seed = static_cast<DWORD>(std::time(nullptr)) ^ static_cast<DWORD>(getpid()) ^
                 nms_snmp_request_id_salt();
    EXPECT_LT(seed, NMS_SNMP_REQUEST_ID_RESEED) << "a seed past the bound is drawn every time";
    DWORD first = static_cast<DWORD>(nms_snmp_next_request_id());
    // The subtraction is unsigned, so an id below the seed wraps to a huge number and fails too.
    // One comparison therefore bounds the id on both sides: from seed to seed + 2.
    EXPECT_LE(first - seed, 2u) << "seeded with time XOR process id XOR the copy's salt";

    SnmpPdu* a = nullptr;
    SnmpPdu* b = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_GET, nullptr, &a), EngineIs(NMS_SNMP_OK));
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_GETNEXT, nullptr, &b), EngineIs(NMS_SNMP_OK));
    // A null id pointer makes the request draw from the counter. The two requests made after first
    // must hold the next two numbers, which also shows that making a request takes exactly one.
    EXPECT_EQ(static_cast<DWORD>(a->requestId), first + 1);
    EXPECT_EQ(static_cast<DWORD>(b->requestId), first + 2);
    snmp_pdu_free(a);
    snmp_pdu_free(b);

    const LONG given = 4242;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, &given, &a), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(a->requestId, 4242);
    // The last drawn id was first + 2. Had the SET with id 4242 taken a number as well, this draw
    // would give first + 4.
    EXPECT_EQ(static_cast<DWORD>(nms_snmp_next_request_id()), first + 3)
        << "a given id uses no count";
    snmp_pdu_free(a);

    // Ids are LONG, so 4000000000 comes back as -294967296. The casts to DWORD here and above undo
    // that before comparing.
    nms_snmp_set_request_id_counter(4000000000u);
    EXPECT_EQ(static_cast<DWORD>(nms_snmp_next_request_id()), 4000000000u)
        << "the bound itself is used";
    // The count now stands past the bound, so this draw seeds afresh instead of returning
    // 4000000001. The new seed comes from the same time, process id and salt, hence the comparison
    // with the seed computed at the start.
    DWORD reseeded = static_cast<DWORD>(nms_snmp_next_request_id());
    EXPECT_LE(reseeded - seed, 2u);
}

// Probes on several threads draw at once: no id is handed out twice, none is skipped.
TEST(RequestIds, ThreadsDrawingAtOnceGetEveryIdOnce) {
    constexpr int kThreads = 4;
    constexpr int kDraws = 20000;
    // Four threads with 20000 draws take 80000 ids, 1000 to 80999. That range stays far below the
    // reseed bound, so no reseed can break the run of consecutive numbers.
    nms_snmp_set_request_id_counter(1000);
    // The outer vector gets its full size before a thread starts, and each thread appends to its
    // own inner vector. The test needs no lock of its own, so the engine's counter is the one
    // thing the threads contend for.
    std::vector<std::vector<LONG>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing t while earlier threads
        // are already running.
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i)
                drawn[t].push_back(nms_snmp_next_request_id());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<LONG> all;
    for (const std::vector<LONG>& ids : drawn)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kDraws));
    // After sorting, position i must hold 1000 + i. If 1005 were handed out twice, position 6
    // would hold 1005 instead of 1006; a skipped id would push the later ones up in the same way.
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<LONG>(1000 + i));
}

TEST(MakeRequest, AcceptsRequestTypesOnly) {
    SnmpPdu* pdu = nullptr;
    // A response is accepted here although it is no question to an agent: tests below use it to
    // build answers and sources. A new PDU has no variables, whatever its type.
    for (WORD type : {SNMP_PDU_GET, SNMP_PDU_GETNEXT, SNMP_PDU_RESPONSE, SNMP_PDU_SET}) {
        ASSERT_THAT(nms_snmp_make_request(type, nullptr, &pdu), EngineIs(NMS_SNMP_OK));
        EXPECT_EQ(pdu->type, type);
        EXPECT_EQ(pdu->first, nullptr);
        EXPECT_THAT(nms_snmp_free_pdu(pdu), EngineIs(NMS_SNMP_OK));
    }
    EXPECT_THAT(nms_snmp_make_request(SNMP_PDU_TRAP, nullptr, &pdu),
                EngineIs(NMS_SNMP_ERR_PDU_TYPE));
    EXPECT_THAT(nms_snmp_make_request(0x9F, nullptr, &pdu), EngineIs(NMS_SNMP_ERR_PDU_TYPE));
    EXPECT_THAT(nms_snmp_make_request(SNMP_PDU_GET, nullptr, nullptr),
                EngineIs(NMS_SNMP_ERR_NO_PDU));
    // Freeing null is answered with a status of its own, distinct from the one for a missing PDU
    // when building.
    EXPECT_THAT(nms_snmp_free_pdu(nullptr), EngineIs(NMS_SNMP_ERR_NO_PDU_TO_FREE));
}

TEST(AddVar, BuildsNamesFromTextAndValuesByType) {
    SnmpPdu* get = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_GET, nullptr, &get), EngineIs(NMS_SNMP_OK));
    // This value serves two refusals to use it: the GET drops it and stores NULL, and the response
    // at the end of the test does not accept the variable at all.
    SnmpValue counter = FromText("7", SNMP_KIND_COUNTER);
    EXPECT_THAT(nms_snmp_add_var(get, "1.3.6.1.2.1.1.1.0", &counter), EngineIs(NMS_SNMP_OK));
    // A leading zero makes a component octal, so 010 is stored as 8.
    EXPECT_THAT(nms_snmp_add_var(get, "1.3.010.1", nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(Names(get), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0", "1.3.8.1"}));
    EXPECT_EQ(get->first->value.type, SNMP_TYPE_NULL) << "GET asks with NULL whatever is passed";

    struct Case {
        const char* oid;
        LONG status;
    };
    // These are a null pointer, an empty text, an empty component in the middle, one at the end
    // and a symbolic name. A refused name must also leave the PDU as it was, which the count
    // further down confirms.
    const Case refused[] = {{nullptr, NMS_SNMP_ERR_BAD_OID},
                            {"", NMS_SNMP_ERR_BAD_OID},
                            {"1..3", NMS_SNMP_ERR_BAD_OID},
                            {"1.3.", NMS_SNMP_ERR_BAD_OID},
                            {"iso.3", NMS_SNMP_ERR_BAD_OID}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.oid ? c.oid : "(null)");
        EXPECT_THAT(nms_snmp_add_var(get, c.oid, nullptr), EngineIs(c.status));
    }
    // 484 components are the most an OID may have.
    std::string longest = "1";
    // The text starts with one component and the loop adds 483, which makes exactly 484. One more
    // ".1" gives 485 and must be refused.
    for (int i = 1; i < 484; ++i)
        longest += ".1";
    EXPECT_THAT(nms_snmp_add_var(get, longest.c_str(), nullptr), EngineIs(NMS_SNMP_OK));
    EXPECT_THAT(nms_snmp_add_var(get, (longest + ".1").c_str(), nullptr),
                EngineIs(NMS_SNMP_ERR_BAD_OID));
    // The two short names and the longest one are in the list; none of the refused names left a
    // variable behind.
    EXPECT_EQ(snmp_pdu_count(get), 3u);
    EXPECT_THAT(nms_snmp_add_var(nullptr, "1.3", nullptr), EngineIs(NMS_SNMP_ERR_NO_PDU));

    SnmpPdu* set = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, nullptr, &set), EngineIs(NMS_SNMP_OK));
    // A SET has to carry a value, so a null value is refused here, while the GET above took one.
    // The status is the same as for a missing PDU.
    EXPECT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", nullptr), EngineIs(NMS_SNMP_ERR_NO_PDU));
    SnmpValue values[] = {
        FromText("-9", SNMP_KIND_INTEGER),         FromText("hi", SNMP_KIND_DISPLAY),
        FromText("1.3.6", SNMP_KIND_OID),          FromText("", SNMP_KIND_NULL),
        FromText("10.0.0.1", SNMP_KIND_IPADDRESS), FromText("5", SNMP_KIND_GAUGE),
        FromText("100", SNMP_KIND_TIMETICKS)};
    // The same name goes in seven times, so duplicates are accepted. New variables join at the
    // end, which is why last is the one to look at after each call.
    for (SnmpValue& v : values) {
        SCOPED_TRACE(v.type);
        EXPECT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", &v), EngineIs(NMS_SNMP_OK));
        EXPECT_EQ(set->last->value.type, v.type);
    }
    EXPECT_EQ(set->first->value.signedValue, -9);
    SnmpValue opaque{};
    opaque.type = SNMP_TYPE_OPAQUE;
    // The coder has a type constant for opaque values, but adding one to a SET is refused. The
    // noSuchName marker below is refused with the same status, as it marks an answer and is no
    // value to write.
    EXPECT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", &opaque),
                EngineIs(NMS_SNMP_ERR_VALUE_TYPE));
    SnmpValue marker{};
    marker.type = SNMP_TYPE_NO_SUCH_NAME;
    EXPECT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", &marker),
                EngineIs(NMS_SNMP_ERR_VALUE_TYPE));

    SnmpPdu* response = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_RESPONSE, nullptr, &response),
                EngineIs(NMS_SNMP_OK));
    // A response can be made but not filled through this call. The tests that need one with
    // variables append to it directly, or build a GET and change its type afterwards.
    EXPECT_THAT(nms_snmp_add_var(response, "1.3", &counter), EngineIs(NMS_SNMP_ERR_PDU_TYPE));

    // The test still has to clear its own values after adding them, apart from the PDUs, which are
    // freed separately below.
    for (SnmpValue& v : values)
        snmp_value_clear(&v);
    snmp_value_clear(&counter);
    snmp_pdu_free(response);
    snmp_pdu_free(set);
    snmp_pdu_free(get);
}

TEST(MakeNext, CopiesNamesAndForSetTheValues) {
    SnmpPdu* source = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, nullptr, &source), EngineIs(NMS_SNMP_OK));
    SnmpValue text = FromText("abc", SNMP_KIND_DISPLAY);
    // 4294967295 is the largest 32-bit component. It would come out wrong if either direction of
    // the trip through text used a signed number.
    ASSERT_THAT(nms_snmp_add_var(source, "1.3.6.1.4.1.4294967295.1", &text), EngineIs(NMS_SNMP_OK));
    ASSERT_THAT(nms_snmp_add_var(source, "1.3.6.1.2.1.1.5.0", &text), EngineIs(NMS_SNMP_OK));

    SnmpPdu* next = nullptr;
    // With no id given the new request draws one, so it differs from its source. As a GETNEXT it
    // takes over the names and leaves the values as NULL.
    ASSERT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_GETNEXT, source, &next),
                EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(Names(next), Names(source)) << "names survive the trip through text";
    EXPECT_EQ(next->first->value.type, SNMP_TYPE_NULL);
    EXPECT_NE(next->requestId, source->requestId);
    snmp_pdu_free(next);

    const LONG id = 77;
    ASSERT_THAT(nms_snmp_make_next(&id, SNMP_PDU_SET, source, &next), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(next->requestId, 77);
    ASSERT_NE(next->first->value.octets, nullptr);
    // The octets come with a length and need not end in a zero byte, so the string is built from
    // exactly 3 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(next->first->value.octets->bytes), 3), "abc");
    snmp_pdu_free(next);

    // A name as long as a decoded answer may carry still fits.
    SnmpPdu* deep = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_RESPONSE, nullptr, &deep), EngineIs(NMS_SNMP_OK));
    // This is the widest text such a name can give: "1.3" takes 3 characters and each of the other
    // 126 components adds a dot and ten digits, 1389 characters in all.
    std::vector<DWORD> components(128, 4294967295u);
    components[0] = 1;
    components[1] = 3;
    SnmpOid* name = snmp_oid_create(components.data(), 128);
    // The variable is appended by hand because nms_snmp_add_var refuses a response. The name is
    // freed right after, while deep goes on being used.
    snmp_pdu_append(deep, snmp_varbind_create(name, nullptr));
    snmp_oid_free(name);
    ASSERT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_GETNEXT, deep, &next), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(next->first->name->count, 128);
    EXPECT_EQ(next->first->name->components[127], 4294967295u);
    snmp_pdu_free(next);

    SnmpPdu* empty = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_RESPONSE, nullptr, &empty), EngineIs(NMS_SNMP_OK));
    EXPECT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_GET, empty, &next),
                EngineIs(NMS_SNMP_ERR_PDU_EMPTY));
    // Before the call, next still held the address of the PDU freed above. Null here therefore
    // shows that the refusal itself cleared the result.
    EXPECT_EQ(next, nullptr);
    // The source has variables, so the requested type is the one thing left to object to. A
    // response may be copied from but not asked for.
    EXPECT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_RESPONSE, source, &next),
                EngineIs(NMS_SNMP_ERR_PDU_TYPE));
    EXPECT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_GET, source, nullptr),
                EngineIs(NMS_SNMP_ERR_NO_PDU));
    EXPECT_THAT(nms_snmp_make_next(nullptr, SNMP_PDU_GET, nullptr, &next),
                EngineIs(NMS_SNMP_ERR_NO_SOURCE));

    snmp_value_clear(&text);
    snmp_pdu_free(empty);
    snmp_pdu_free(deep);
    snmp_pdu_free(source);
}

// A PDU of the given names (built as a GET, then given its type), the variable at markAt
// marked noSuchName.
SnmpPdu* Pdu(WORD type, const std::vector<std::string>& names, int markAt = -1) {
    SnmpPdu* pdu = nullptr;
    EXPECT_THAT(nms_snmp_make_request(SNMP_PDU_GET, nullptr, &pdu), EngineIs(NMS_SNMP_OK));
    int i = 0;
    for (const std::string& n : names) {
        EXPECT_THAT(nms_snmp_add_var(pdu, n.c_str(), nullptr), EngineIs(NMS_SNMP_OK));
        // Positions count from 0, so the default of -1 matches no variable and nothing is marked.
        if (i++ == markAt)
            pdu->last->value.type = SNMP_TYPE_NO_SUCH_NAME;
    }
    // The type is set last: nms_snmp_add_var fills a GET but would refuse the names if the PDU
    // were a response already.
    pdu->type = type;
    return pdu;
}

// Variables are compared by position, and the shorter list sets how many. With four bases and
// three answers there are three flags: 1 where the answered name equals its base or continues it,
// -1 where it does not.
TEST(MatchVars, FlagsEachNameThatLiesUnderItsBase) {
    SnmpPdu* base = Pdu(SNMP_PDU_GETNEXT, {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.2.2.1.3",
                                           "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"});
    SnmpPdu* answer = Pdu(SNMP_PDU_RESPONSE,
                          {"1.3.6.1.2.1.2.2.1.2.1", "1.3.6.1.2.1.2.2.1.4.1", "1.3.6.1.2.1.1.5.0"});
    LONG* flags = nullptr;
    EXPECT_THAT(nms_snmp_match_vars(base, answer, &flags), EngineIs(NMS_SNMP_OK));
    ASSERT_NE(flags, nullptr);
    // The second answer lies in column 4 while its base is column 3, giving -1. The third name
    // equals its base exactly, and that counts as lying under it.
    EXPECT_EQ(std::vector<LONG>(flags, flags + 3), (std::vector<LONG>{1, -1, 1}));
    // The engine allocates the flags and the caller owns them, to be released with free. This also
    // holds after the error statuses below.
    std::free(flags);

    SnmpPdu* marked = Pdu(SNMP_PDU_RESPONSE, {"1.3.6.1.2.1.2.2.1.2.1"}, 0);
    // The name does lie under its base, but the noSuchName mark turns the flag to -1. With no flag
    // left at 1 the status becomes no match, and the flags are delivered all the same.
    EXPECT_THAT(nms_snmp_match_vars(base, marked, &flags), EngineIs(NMS_SNMP_ERR_NO_MATCH));
    EXPECT_EQ(flags[0], -1);
    std::free(flags);

    SnmpPdu* empty = Pdu(SNMP_PDU_RESPONSE, {});
    struct Case {
        const SnmpPdu* base;
        const SnmpPdu* response;
        LONG status;
    };
    const Case cases[] = {{nullptr, answer, NMS_SNMP_ERR_NO_PDU},
                          {base, nullptr, NMS_SNMP_ERR_NO_SOURCE},
                          {base, empty, NMS_SNMP_ERR_PDU_EMPTY},
                          {empty, answer, NMS_SNMP_ERR_BASE_EMPTY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Resetting the pointer makes the check below prove that this very call allocated an
        // array. Callers can thus read flags[0] and free it without looking at the status first.
        flags = nullptr;
        EXPECT_THAT(nms_snmp_match_vars(c.base, c.response, &flags), EngineIs(c.status));
        ASSERT_NE(flags, nullptr);
        EXPECT_EQ(flags[0], -1);
        std::free(flags);
    }
    EXPECT_THAT(nms_snmp_match_vars(base, answer, nullptr), EngineIs(NMS_SNMP_ERR_NO_FLAGS));
    for (SnmpPdu* p : {base, answer, marked, empty})
        snmp_pdu_free(p);
}

TEST(MatchVars, IntoTheCallersArrayGivesTheSameFlagsAndAsksForRoomItLacks) {
    SnmpPdu* base = Pdu(SNMP_PDU_GETNEXT, {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.2.2.1.3",
                                           "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"});
    SnmpPdu* answer = Pdu(SNMP_PDU_RESPONSE,
                          {"1.3.6.1.2.1.2.2.1.2.1", "1.3.6.1.2.1.2.2.1.4.1", "1.3.6.1.2.1.1.5.0"});
    // 7 is neither of the two flag values, so an element that still holds 7 was not written. Three
    // pairs are compared, which leaves the fourth element untouched.
    LONG flags[4] = {7, 7, 7, 7};
    DWORD compared = 0;
    EXPECT_THAT(nms_snmp_match_vars_into(base, answer, flags, 4, &compared), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(compared, 3u);
    EXPECT_EQ(std::vector<LONG>(flags, flags + 4), (std::vector<LONG>{1, -1, 1, 7}));

    // Too little room: nothing written, and the count says how much is needed.
    LONG small[2] = {7, 7};
    EXPECT_THAT(nms_snmp_match_vars_into(base, answer, small, 2, &compared),
                EngineIs(NMS_SNMP_ERR_NO_MEMORY));
    EXPECT_EQ(compared, 3u);
    EXPECT_EQ(std::vector<LONG>(small, small + 2), (std::vector<LONG>{7, 7}));

    // Nothing to compare still gives its single -1.
    EXPECT_THAT(nms_snmp_match_vars_into(nullptr, answer, flags, 4, &compared),
                EngineIs(NMS_SNMP_ERR_NO_PDU));
    EXPECT_EQ(compared, 1u);
    EXPECT_EQ(flags[0], -1);
    EXPECT_THAT(nms_snmp_match_vars_into(base, answer, nullptr, 4, &compared),
                EngineIs(NMS_SNMP_ERR_NO_FLAGS));
    EXPECT_THAT(nms_snmp_match_vars_into(base, answer, flags, 4, nullptr),
                EngineIs(NMS_SNMP_ERR_NO_FLAGS));
    snmp_pdu_free(base);
    snmp_pdu_free(answer);
}

// Endpoints and the argument checks of a request, in a private prefix.
class EndpointTest : public ::testing::Test {
  protected:
    // Each start-up made by Open needs a matching WSACleanup, or the process-wide count would leak
    // into later tests. The loop stops when that count or this test's own number runs out,
    // whichever comes first.
    void TearDown() override {
        unsetenv("NMS_SNMP_DEBUG");
        while (nms_snmp_startup_count() > 0 && started_-- > 0)
            WSACleanup();
    }
    // Opens a blocking endpoint and has the engine start the socket library as well, which
    // started_ records for TearDown. The caller closes the returned endpoint; TearDown undoes
    // start-ups but closes no sockets.
    SnmpEndpoint Open(LONG kind, DWORD debugLevel = 0) {
        SnmpEndpoint e{};
        e.mode = SNMP_MODE_BLOCKING;
        e.kind = kind;
        e.startup = 1;
        e.debugLevel = debugLevel;
        EXPECT_THAT(nms_snmp_open(&e), EngineIs(NMS_SNMP_OK));
        ++started_;
        return e;
    }
    zent_test::TempPrefix prefix_;
    int started_ = 0;
};

TEST_F(EndpointTest, OpeningCountsStartupsNormalisesTheKindAndReadsTheDebugLevel) {
    // The count belongs to the process, so the test compares with its value on entry instead of
    // with a fixed number.
    LONG before = nms_snmp_startup_count();
    setenv("NMS_SNMP_DEBUG", "3", 1);
    // Kind 7 is none of the known ones and is turned into UDP. The debug level of 0 counts as not
    // set, so the environment supplies 3.
    SnmpEndpoint e = Open(7);
    EXPECT_NE(e.socket, 0u);
    EXPECT_EQ(e.kind, SNMP_ENDPOINT_UDP);
    EXPECT_EQ(e.debugLevel, 3u);
    EXPECT_EQ(nms_snmp_startup_count(), before + 1);
    SnmpEndpoint preset = Open(SNMP_ENDPOINT_PLAIN, 5);
    EXPECT_EQ(preset.debugLevel, 5u) << "a level already set is kept";
    EXPECT_EQ(preset.kind, SNMP_ENDPOINT_PLAIN);

    EXPECT_THAT(nms_snmp_close(&e), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(e.socket, 0u);
    // Closing sets the socket to 0, so a second close is refused instead of reaching a socket
    // number that may meanwhile belong to someone else.
    EXPECT_THAT(nms_snmp_close(&e), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    EXPECT_THAT(nms_snmp_close(&preset), EngineIs(NMS_SNMP_OK));
}

TEST_F(EndpointTest, OpeningRefusesWhatCannotWork) {
    EXPECT_THAT(nms_snmp_open(nullptr), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    SnmpEndpoint e{};
    e.mode = 2;
    EXPECT_THAT(nms_snmp_open(&e), EngineIs(NMS_SNMP_ERR_MODE));
    e.mode = SNMP_MODE_NOTIFY;
    EXPECT_THAT(nms_snmp_open(&e), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT))
        << "mode 4 needs a window and a message";
    // A protocol the system has no datagram socket for.
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nTL_UDP_PROTOCOL=6\n");
    SnmpEndpoint tcp{};
    tcp.mode = SNMP_MODE_BLOCKING;
    tcp.startup = 1;
    EXPECT_THAT(nms_snmp_open(&tcp), EngineIs(NMS_SNMP_ERR_GENERIC));
    // The socket library was started before the socket failed, and the failed open does not undo
    // that. TearDown has to do it.
    ++started_;
    // A version the socket library cannot grant.
    prefix_.SetConsoleIni("C:\\ZENT\\ZENTGR.INI", "[SNMP Setup]\nNM_WSAVERS=9.9\n");
    LONG before = nms_snmp_startup_count();
    EXPECT_THAT(nms_snmp_open(&tcp), EngineIs(NMS_SNMP_ERR_STARTUP));
    EXPECT_EQ(nms_snmp_startup_count(), before) << "a failed start-up is not counted";
}

void NeverCalled(LONG, SnmpTarget*, SnmpRequestContext*, SnmpPdu*, DWORD_PTR) {
    ADD_FAILURE() << "no callback for a refused request";
}

TEST_F(EndpointTest, RequestChecksItsArgumentsBeforeSending) {
    SnmpEndpoint e = Open(SNMP_ENDPOINT_UDP);
    char community[] = "public";
    SnmpTarget target{};
    target.address = inet_addr("127.0.0.1");
    target.timeout = 1;
    target.communityKind = 2;
    target.community = reinterpret_cast<BYTE*>(community);
    target.communityLength = 6;
    SnmpPdu* get = Pdu(SNMP_PDU_GET, {"1.3.6.1.2.1.1.5.0"});
    SnmpCallback callback{&NeverCalled, 0};
    SnmpCallback noFunction{nullptr, 0};

    // Each variant copies the good target and spoils one field, so the status in its row can have
    // no other cause.
    SnmpTarget noCommunity = target;
    noCommunity.communityLength = 0;
    SnmpTarget nullCommunity = target;
    nullCommunity.community = nullptr;
    SnmpTarget badKind = target;
    badKind.communityKind = 3;
    SnmpEndpoint closed{};
    closed.mode = SNMP_MODE_BLOCKING;
    // This copy shares the socket of e and differs in mode alone. Just e is closed at the end;
    // closing both would close one socket twice.
    SnmpEndpoint queued = e;
    queued.mode = SNMP_MODE_QUEUED;
    SnmpPdu* trap = nullptr;
    // Despite its name this PDU is a response, which serves as the type that cannot be sent as a
    // request.
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_RESPONSE, nullptr, &trap), EngineIs(NMS_SNMP_OK));

    struct Case {
        const char* what;
        SnmpEndpoint* endpoint;
        SnmpTarget* target;
        SnmpPdu* request;
        const SnmpCallback* callback;
        LONG status;
    };
    const Case cases[] = {
        {"no endpoint", nullptr, &target, get, &callback, NMS_SNMP_ERR_NO_ENDPOINT},
        {"closed endpoint", &closed, &target, get, &callback, NMS_SNMP_ERR_NO_ENDPOINT},
        {"no target", &e, nullptr, get, &callback, NMS_SNMP_ERR_BAD_TARGET},
        {"empty community", &e, &noCommunity, get, &callback, NMS_SNMP_ERR_BAD_TARGET},
        {"no community", &e, &nullCommunity, get, &callback, NMS_SNMP_ERR_BAD_TARGET},
        {"community kind 3", &e, &badKind, get, &callback, NMS_SNMP_ERR_BAD_TARGET},
        {"no request", &e, &target, nullptr, &callback, NMS_SNMP_ERR_NO_PDU},
        {"no callback", &e, &target, get, nullptr, NMS_SNMP_ERR_NO_CALLBACK},
        {"no callback function", &e, &target, get, &noFunction, NMS_SNMP_ERR_NO_CALLBACK},
        // Mode 3 only hands the datagram to the send queue: no callback, no wait.
        {"queued mode", &queued, &target, get, &callback, NMS_SNMP_OK},
        {"a response as request", &e, &target, trap, &callback, NMS_SNMP_ERR_PDU_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(nms_snmp_request(c.endpoint, c.target, c.request, c.callback),
                    EngineIs(c.status));
    }
    // A value the coder cannot encode is refused before anything is sent.
    SnmpPdu* set = nullptr;
    ASSERT_THAT(nms_snmp_make_request(SNMP_PDU_SET, nullptr, &set), EngineIs(NMS_SNMP_OK));
    SnmpValue address = FromText("10.0.0.1", SNMP_KIND_IPADDRESS);
    ASSERT_THAT(nms_snmp_add_var(set, "1.3.6.1.2.1.1.6.0", &address), EngineIs(NMS_SNMP_OK));
    set->last->value.octets->length = 3;  // an IpAddress must have 4 bytes
    EXPECT_THAT(nms_snmp_request(&e, &target, set, &callback), EngineIs(NMS_SNMP_ERR_PDU_ENCODE));
    // The length is put back before the PDU is freed, so the shortened octets exist just for the
    // one call.
    set->last->value.octets->length = 4;
    snmp_value_clear(&address);

    EXPECT_THAT(nms_snmp_cancel(&e, nullptr), EngineIs(NMS_SNMP_ERR_NO_PDU));
    EXPECT_THAT(nms_snmp_cancel(nullptr, get), EngineIs(NMS_SNMP_ERR_NO_ENDPOINT));
    EXPECT_THAT(nms_snmp_cancel(&queued, get), EngineIs(NMS_SNMP_ERR_MODE));
    // The id must be known to be nonzero first; otherwise finding 0 after the cancel would prove
    // nothing. The refused cancels above have left it alone.
    EXPECT_NE(get->requestId, 0);
    EXPECT_THAT(nms_snmp_cancel(&e, get), EngineIs(NMS_SNMP_OK));
    EXPECT_EQ(get->requestId, 0);

    snmp_pdu_free(set);
    snmp_pdu_free(trap);
    snmp_pdu_free(get);
    EXPECT_THAT(nms_snmp_close(&e), EngineIs(NMS_SNMP_OK));
}

}  // namespace
