// The agents of this executable, started once for all its tests.
#include "tests/snmplib/query/table_fixture.h"

namespace table_test {
namespace {

auto* const kAgents = ::testing::AddGlobalTestEnvironment(new zent_test::AgentEnvironment(
    {{zent_test::AgentPeer::kSnmpsim,
      kSimAddress,
      {ZENT_SNMP_FIXTURE("complete.snmprec"), ZENT_SNMP_FIXTURE("emptytable.snmprec"),
       ZENT_SNMP_FIXTURE("ragged.snmprec"), ZENT_SNMP_FIXTURE("manyrows.snmprec"),
       ZENT_SNMP_FIXTURE("public.snmprec")}},
     {zent_test::AgentPeer::kNetSnmp, kSnmpdAddress, {}}}));

}  // namespace
}  // namespace table_test
