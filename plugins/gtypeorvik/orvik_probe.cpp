#include "plugins/gtypeorvik/orvik_probe.h"

#include <memory>
#include <new>
#include <string>

#include "platform/win32/profile_snapshot.h"
#include "snmplib/query/firm_table.h"
#include "snmplib/query/transaction_codes.h"

namespace {

std::string Counted(int instances) {
    return instances == 1 ? "1 row" : std::to_string(instances) + " rows";
}

std::string RowsRead(int rows) {
    return rows == 1 ? "1 row read" : std::to_string(rows) + " rows read";
}

// How the count was reached, for people reading zentctl's output.
std::string Reason(int instances, int rowsRead, const OrvikTrace& trace) {
    std::string reason;
    if (instances > 0) {
        reason = Counted(instances) + " of table " + kOrvikTable +
                 (instances == 1 ? " holds \"" : " hold \"") + kOrvikType + "\" in column " +
                 kOrvikRowpos + " (" + RowsRead(rowsRead) + ")";
    } else if (instances == 0) {
        reason = std::string("no row of table ") + kOrvikTable + " holds \"" + kOrvikType +
                 "\" in column " + kOrvikRowpos + " (" + RowsRead(rowsRead) + ")";
    } else {
        reason = std::string("table ") + kOrvikTable +
                 " could not be read: " + SnmpTxCodeText(instances) + " (" +
                 std::to_string(instances) + ") after " + RowsRead(rowsRead);
    }
    if (!trace.IsOpen() && !trace.OpenFailure().IsEmpty()) {
        reason += "; trace not written (" + std::string(trace.OpenFailure()) + ")";
    }
    return reason;
}

}  // namespace

ProbeOutcome OrvikProbe(const ProbeRequest& request, const ProbeSettings& settings,
                        const char* tracePath) {
    // The walk formats every cell, and the value text reads its raw-mode setting for each:
    // one view of the profile files serves the whole call (see RunProbeFrame).
    ProfileSnapshot settingsView;
    CStringList cellKeys(10);
    CStringList values(10);
    const CString rowpos(kOrvikRowpos);
    const CString type(kOrvikType);

    // Held, exclusively, until the call returns.
    OrvikTrace trace(tracePath);

    std::unique_ptr<HostMgt> host(new (std::nothrow) HostMgt(1));
    if (!host) {
        trace.HostMgtNull();
        return {ZENT_ERROR, "no host manager could be created"};
    }
    trace.ServerLine(request.serverName, request.ipAddr, request.oid);

    constexpr int kTransportUdp = 0;
    constexpr int kCleanupOnDelete = 1;
    host->SetHost(request.serverName, request.ipAddr, request.oid, request.getCommunity,
                  request.setCommunity, kTransportUdp, settings.timeoutSeconds, settings.retries,
                  kCleanupOnDelete);

    // The whole walk of the agent's table happens here.
    std::unique_ptr<FirmTable> table(new (std::nothrow)
                                         FirmTable(kOrvikTable, kOrvikColumns, host.get(), 1));
    if (!table) {
        return {ZENT_ERROR, "no table object could be created"};
    }
    cellKeys.AddTail(kOrvikRowpos);
    const int instances = table->FindColumnValues(&cellKeys, rowpos, type, &values);
    trace.ResultLine(instances, rowpos, type, table.get());
    const int rowsRead = table->GetRowCount();

    // The table points into the host manager: it goes first.
    table.reset();
    host.reset();

    // A negative count is a failure, never a match.
    const bool yes = instances > 0;
    trace.Verdict(yes);
    return {yes ? ZENT_YES : ZENT_NO, Reason(instances, rowsRead, trace)};
}
