#include "plugins/gtypetessa/snmp_single_get.h"

#include <cstdlib>
#include <new>

#include "snmplib/engine/snmp_engine.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/text/value_text.h"

SnmpSingleGet::SnmpSingleGet(CString oidText, HostMgt* host) {
    const SnmpCallback callback{&SnmpSingleGet::Answer, reinterpret_cast<DWORD_PTR>(this)};
    query = new (std::nothrow) SnmpQuery(host);
    // Without a query object there is nothing to ask with: the GET counts as failed.
    result = query != nullptr ? query->Get(oidText, &callback) : QUERY_ERR_FAILED;
}

SnmpSingleGet::~SnmpSingleGet() {
    delete query;
}

void SnmpSingleGet::Answer(LONG status, SnmpTarget*, SnmpRequestContext*, SnmpPdu* response,
                           DWORD_PTR user) {
    auto* self = reinterpret_cast<SnmpSingleGet*>(user);
    if (status == NMS_SNMP_OK && response != nullptr) {
        self->agentError = response->errorStatus;
        if (response->first != nullptr && response->first->value.type == SNMP_TYPE_NO_SUCH_NAME) {
            self->agentError = SNMP_ERR_NOSUCHNAME;
        }
    }
    if (status == NMS_SNMP_OK && response != nullptr && response->first != nullptr) {
        char* text = nullptr;
        // A name the agent does not know carries the noSuchName marker, which has no
        // text form: the value then stays empty.
        if (nms_snmp_value_to_text(&response->first->value, nullptr, &text) == NMS_SNMP_OK) {
            self->value = text;
        }
        std::free(text);
    }
    // Notices (still waiting, next batch) and failures leave the value as it is; the
    // GET's status comes from the query's result.
    if (response != nullptr) {
        nms_snmp_free_pdu(response);
    }
}

int SnmpSingleGet::GetResult(CString& text) {
    if (result != 0) {
        return result;
    }
    text = value;
    return 0;
}
