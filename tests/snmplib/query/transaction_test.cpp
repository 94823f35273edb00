// Single exchanges through SnmpTransaction against snmpsimd, Net-SNMP snmpd and, for
// answers real agents will not give on demand, the scripted responder: every operation
// returns its own exchange's code, and only 0 means the agent did what was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmplib/query/firm_table.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/snmp_transaction.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/value_text.h"
#include "tests/snmplib/query/table_fixture.h"
#include "tests/support/status_matchers.h"

namespace table_test {
namespace {

using zent_test::QueryIs;

using namespace zent_test::script;
using Texts = std::vector<std::string>;

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kSysContact = "1.3.6.1.2.1.1.4.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kSysLocation = "1.3.6.1.2.1.1.6.0";
constexpr const char* kAuthenTraps = "1.3.6.1.2.1.11.30.0";  // snmpEnableAuthenTraps

// Returns a marker for a missing key, so that a failed expectation tells it apart from a key
// stored with an empty value.
std::string Lookup(const CMapStringToString& map, const char* key) {
    CString value;
    return map.Lookup(key, value) ? std::string(value) : std::string("<absent>");
}

TEST_F(TableAgentTest, GetAppendsTheValuesInRequestOrder) {
    auto host = Host(kSimAddress, "public");
    SnmpTransaction transaction(host.get());
    CStringList oids, values;
    // sysName is asked for ahead of sysDescr, against OID order, so the expected list shows that
    // values follow the request.
    Fill(&oids, {kSysName, kSysDescr, "1.3.6.1.4.1.99999.1.4.0"});
    EXPECT_EQ(transaction.Get(&oids, &values), 0);
    EXPECT_EQ(Strings(values), (Texts{"simhost", "zent simulated agent", "10.1.2.30"}));

    // A second Get hands over its own values only.
    CStringList one, more;
    Fill(&one, {"1.3.6.1.4.1.99999.1.1.0"});
    // The same transaction with a new output list: the three earlier results it still holds must
    // not be handed over again.
    EXPECT_EQ(transaction.Get(&one, &more), 0);
    EXPECT_EQ(Strings(more), Texts{"-5"});
    // Three results from the first Get and one from the second.
    EXPECT_EQ(transaction.Results().GetCount(), 4) << "the transaction keeps every answer";
}

TEST_F(TableAgentTest, AGetThatIsNotAnsweredAppendsNothing) {
    struct Case {
        const char* name;
        const char* address;
        Texts oids;
        int expected;
    };
    // In the two cases with a bad name, a readable sysName stands before it. Its value must not
    // reach the output either, so a Get delivers its whole list or nothing.
    const Case cases[] = {
        {"silent agent", kSilentAddress, {kSysName}, QUERY_ERR_NO_ANSWER},
        {"a name the agent does not know",
         kSimAddress,
         {kSysName, "1.3.6.1.4.1.99999.7.0"},
         SNMP_TX_ERR_NO_SUCH_NAME},
        {"a name that is not dotted text", kSimAddress, {kSysName, "1..3"}, QUERY_ERR_ADD_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = Host(c.address, "public", 1, 0);
        SnmpTransaction transaction(host.get());
        CStringList oids, values;
        Fill(&oids, c.oids);
        EXPECT_EQ(transaction.Get(&oids, &values), c.expected);
        // Status repeats the code the last operation returned, so a caller can ask for it later.
        EXPECT_EQ(transaction.Status(), c.expected);
        EXPECT_TRUE(values.IsEmpty());
    }
}

TEST_F(TableAgentTest, GetNextFillsTheMapOnlyWithinTheSubtreesAskedFor) {
    auto host = Host(kSimAddress, "complete");
    SnmpTransaction transaction(host.get());
    CStringList oids;
    const std::string column1 = std::string(kTable) + ".1.1";
    const std::string column2 = std::string(kTable) + ".1.2";
    // A name just after the table's own, so the variable that follows it cannot lie under it.
    const std::string past = "1.3.6.1.4.1.59081.2.18.22.1.2.11.0";  // next lies elsewhere
    Fill(&oids, {column1, column2, past});
    CMapStringToString values;
    // A name without a successor in its own subtree is no failure: the code is 0 and the name is
    // simply missing from the map. Callers have to look up each key and not rely on the code.
    EXPECT_EQ(transaction.GetNext(&oids, &values), 0);
    EXPECT_EQ(values.GetCount(), 2);
    // The key is the name that was asked for, not the longer name of the instance the agent
    // returned.
    EXPECT_EQ(Lookup(values, column1.c_str()), "srv-a");
    EXPECT_EQ(Lookup(values, column2.c_str()), "Korvex ORVIK");
    EXPECT_EQ(Lookup(values, past.c_str()), "<absent>") << "its next variable lies outside";

    CStringList outside;
    // This already names an instance, so nothing lies beneath it and the next variable is outside.
    // The result is success with an empty map.
    Fill(&outside, {"1.3.6.1.2.1.1.1.0"});
    CMapStringToString none;
    EXPECT_EQ(transaction.GetNext(&outside, &none), 0);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(TableAgentTest, GetNextOfOneNameTwiceKeepsTheLaterValue) {
    // The extra parentheses around the script keep any comma outside inner parentheses, as in a
    // capture list, from splitting the macro argument.
    TABLE_SERVE(([](const BerPacket& request, int) {
        BerPacket answer = ResponderAnswer(request);
        int n = 0;
        for (auto& bind : answer.vars) {
            // Lengthens the echoed name by one component, which places it beneath the requested
            // name. With the name unchanged, the value would not count as lying in the subtree.
            bind.name.push_back(1);
            // The counter starts afresh with each request, so the two variables of this one carry
            // answer 1 and answer 2.
            bind = zent_test::BerOctets(bind.name, "answer " + std::to_string(++n));
        }
        return Actions{ResponderSend(answer)};
    }));
    auto host = Host(kResponderAddress, "public");
    SnmpTransaction transaction(host.get());
    CStringList oids;
    Fill(&oids, {"1.3.6.1.4.1.59081.5", "1.3.6.1.4.1.59081.5"});
    CMapStringToString values;
    EXPECT_EQ(transaction.GetNext(&oids, &values), 0);
    // Both variables map to the same requested name, so the second overwrites the first and one
    // entry remains.
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_EQ(Lookup(values, "1.3.6.1.4.1.59081.5"), "answer 2");
}

TEST_F(TableAgentTest, CommitWithReadBackWritesAndVerifies) {
    auto host = Host(kSnmpdAddress, "public");
    SnmpTransaction transaction(host.get());
    transaction.AddString(kSysLocation, "row 4, rack 2", SNMP_KIND_DISPLAY);
    transaction.AddString(kSysContact, "night shift", SNMP_KIND_DISPLAY);
    EXPECT_EQ(transaction.Commit(1), 0);
    // A verified commit empties the list of entries, so the next commit starts with only what is
    // added after it.
    EXPECT_EQ(transaction.EntryCount(), 0);

    // A second verified commit reads back its own names only.
    transaction.AddString(kSysLocation, "row 5", SNMP_KIND_DISPLAY);
    EXPECT_EQ(transaction.Commit(1), 0);

    // A separate transaction reads the agent's present state. The location comes from the second
    // commit and the contact still from the first, which the second did not touch.
    SnmpTransaction reader(host.get());
    CStringList oids, values;
    Fill(&oids, {kSysLocation, kSysContact});
    EXPECT_EQ(reader.Get(&oids, &values), 0);
    EXPECT_EQ(Strings(values), (Texts{"row 5", "night shift"}));
}

TEST_F(TableAgentTest, ReadBackWithFewerValuesKeepsTheEntries) {
    TABLE_SERVE(([](const BerPacket& request, int) {
        BerPacket answer = ResponderAnswer(request);
        // 0xA0 is the tag of a GET request, so the SET before it is answered in full and only the
        // read-back is cut short.
        if (request.pduType == 0xA0 && answer.vars.size() > 1)
            answer.vars.resize(1);  // the read-back answers one variable of two
        return Actions{ResponderSend(answer)};
    }));
    auto host = Host(kResponderAddress, "public");
    SnmpTransaction transaction(host.get());
    transaction.AddInt("1.3.6.1.4.1.59081.9.1.0", 7, SNMP_KIND_INTEGER);
    transaction.AddString("1.3.6.1.4.1.59081.9.2.0", "seven", SNMP_KIND_DISPLAY);
    EXPECT_THAT(transaction.Commit(1), QueryIs(SNMP_TX_ERR_VERIFY_COUNT));
    // The SET was accepted but could not be verified, and both entries stay. This differs from a
    // refused or unanswered SET, after which the count is 0.
    EXPECT_EQ(transaction.EntryCount(), 2);
}

// Every error status of a SET answer is a SET that did not happen, with or without the
// read-back (which then does not run).
TEST_F(TableAgentTest, ASetAnsweredWithAnErrorStatusReportsIt) {
    struct Case {
        std::int32_t errorStatus;
        int expected;
    };
    const Case cases[] = {{1, SNMP_TX_ERR_TOO_BIG},
                          {2, SNMP_TX_ERR_NO_SUCH_NAME},
                          {3, SNMP_TX_ERR_BAD_VALUE},
                          {4, SNMP_TX_ERR_READ_ONLY},
                          {5, SNMP_TX_ERR_GEN_ERR},
                          {6, SNMP_TX_ERR_ERROR_STATUS},
                          {2147483647, SNMP_TX_ERR_ERROR_STATUS}};
    for (const Case& c : cases) {
        for (int verify : {0, 1}) {
            SCOPED_TRACE("error status " + std::to_string(c.errorStatus) + ", verify " +
                         std::to_string(verify));
            // Copied into a local so that the script captures a plain value and no reference to
            // the loop's case.
            const std::int32_t errorStatus = c.errorStatus;
            TABLE_SERVE(([errorStatus](const BerPacket& request, int) {
                // 0xA3 is the tag of a SET request. Any other request would get status 0, so a
                // read-back run by mistake would succeed and show up only in the request count
                // below.
                return Actions{ResponderSend(
                    ResponderAnswer(request, request.pduType == 0xA3 ? errorStatus : 0, 1))};
            }));
            // The check uses the difference, so it does not depend on whether a restart of the
            // responder resets its count.
            const int before = responder_.RequestCount();
            auto host = Host(kResponderAddress, "public");
            SnmpTransaction transaction(host.get());
            transaction.AddInt("1.3.6.1.4.1.59081.9.1.0", 7, SNMP_KIND_INTEGER);
            EXPECT_EQ(transaction.Commit(verify), c.expected);
            EXPECT_EQ(transaction.EntryCount(), 0);
            EXPECT_EQ(responder_.RequestCount() - before, 1) << "no read-back of a failed SET";
            // The next round starts the responder again on the same address with a new script, so
            // this one has to be stopped first.
            responder_.Stop();
        }
    }
}

TEST_F(TableAgentTest, ASetThatIsNotSentOrNotAnsweredIsNoSuccess) {
    {
        SCOPED_TRACE("silent agent");
        auto host = Host(kSilentAddress, "public", 1, 0);
        SnmpTransaction transaction(host.get());
        transaction.AddInt("1.3.6.1.4.1.59081.9.1.0", 7, SNMP_KIND_INTEGER);
        // The failure to get an answer comes back even without verification, and the entry is
        // dropped all the same.
        EXPECT_THAT(transaction.Commit(0), QueryIs(QUERY_ERR_NO_ANSWER));
        EXPECT_EQ(transaction.EntryCount(), 0);
    }
    {
        SCOPED_TRACE("a value that does not convert");
        // A responder that would answer anything is running here, so the count of 0 proves that
        // the commit stopped before sending, not that nobody was listening.
        TABLE_SERVE(([](const BerPacket& request, int) {
            return Actions{ResponderSend(ResponderAnswer(request))};
        }));
        auto host = Host(kResponderAddress, "public");
        SnmpTransaction transaction(host.get());
        // The text is accepted when it is added. That it does not convert to an INTEGER comes out
        // in Commit.
        transaction.AddString("1.3.6.1.4.1.59081.9.1.0", "seven", SNMP_KIND_INTEGER);
        EXPECT_THAT(transaction.Commit(1), QueryIs(QUERY_ERR_FAILED));
        EXPECT_EQ(responder_.RequestCount(), 0) << "nothing is sent";
    }
}

// The table's SET helpers against a real agent: what it accepts is written, what it
// refuses comes back as its error status.
TEST_F(TableAgentTest, TheSetHelpersWriteOneVariable) {
    auto host = Host(kSnmpdAddress, "public");
    EXPECT_EQ(FirmTable::SetString(host.get(), kSysContact, "day shift", SNMP_KIND_DISPLAY), 0);
    // Sets the value to 2 so that the read below can tell the write from the 1 that SetLong writes
    // afterwards.
    EXPECT_EQ(FirmTable::SetInt(host.get(), kAuthenTraps, 2, SNMP_KIND_INTEGER), 0);
    SnmpTransaction reader(host.get());
    CStringList oids, values;
    Fill(&oids, {kSysContact, kAuthenTraps});
    // The helpers take just the host, so the written values are checked through a transaction of
    // their own.
    EXPECT_EQ(reader.Get(&oids, &values), 0);
    EXPECT_EQ(Strings(values), (Texts{"day shift", "2"}));
    EXPECT_EQ(FirmTable::SetLong(host.get(), kAuthenTraps, 1, SNMP_KIND_INTEGER), 0);

    // An INTEGER for a text variable, and a variable that cannot be written.
    EXPECT_EQ(FirmTable::SetInt(host.get(), kSysLocation, 5, SNMP_KIND_INTEGER),
              SNMP_TX_ERR_BAD_VALUE);
    EXPECT_EQ(FirmTable::SetString(host.get(), kSysDescr, "other", SNMP_KIND_DISPLAY),
              SNMP_TX_ERR_NO_SUCH_NAME);
    // The write community is the set community; an SNMPv1 agent answers a SET with a
    // read-only community with noSuchName.
    auto wrong = std::make_unique<HostMgt>(1);
    // Set up by hand because Host always gives "private" for writing. Here both communities are
    // "public", which may read from this agent but not write.
    wrong->SetHost(kSnmpdAddress, "", 1, "public", "public", 0, 1, 0, 1);
    EXPECT_EQ(FirmTable::SetString(wrong.get(), kSysContact, "x", SNMP_KIND_DISPLAY),
              SNMP_TX_ERR_NO_SUCH_NAME);
}

}  // namespace
}  // namespace table_test
