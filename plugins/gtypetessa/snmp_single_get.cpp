#include "plugins/gtypetessa/snmp_single_get.h"

#include <cstdlib>
#include <new>

#include "snmplib/engine/snmp_engine.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/query/response_text.h"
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

void SnmpSingleGet::Answer(LONG status, SnmpTarget*, SnmpRequestContext* context, SnmpPdu* response,
                           DWORD_PTR user) {
    auto* self = reinterpret_cast<SnmpSingleGet*>(user);
    // Notices (still waiting, next batch) and failures leave the value as it is; the
    // GET's status comes from the query's result.
    if (status == NMS_SNMP_OK && response != nullptr) {
        self->TakeAnswer(context, *response);
    }
    if (response != nullptr) {
        nms_snmp_free_pdu(response);
    }
}

void SnmpSingleGet::TakeAnswer(const SnmpRequestContext* context, const SnmpPdu& response) {
    const SnmpVarBind* answered = response.first;
    agentError = response.errorStatus;
    if (answered != nullptr && answered->value.type == SNMP_TYPE_NO_SUCH_NAME) {
        agentError = SNMP_ERR_NOSUCHNAME;
    }
    // An error status says the variables carry no value, whatever they hold.
    if (response.errorStatus != SNMP_ERR_NOERROR || answered == nullptr) {
        return;
    }
    const SnmpVarBind* asked =
        context != nullptr && context->request != nullptr ? context->request->first : nullptr;
    if (asked == nullptr || answered->name == nullptr || asked->name == nullptr ||
        snmp_oid_compare(answered->name, asked->name) != 0) {
        CString name;
        if (SnmpBindingText(answered, &name, nullptr) == 0) {
            otherName = name;
        }
        return;
    }
    char* text = nullptr;
    // A name the agent does not know carries the noSuchName marker, which has no text
    // form: the value then stays empty.
    if (nms_snmp_value_to_text(&answered->value, nullptr, &text) == NMS_SNMP_OK) {
        value = text;
        if (SnmpValueTextCut(answered->value, text)) {
            MarkValueCut();
        }
    }
    std::free(text);
}

int SnmpSingleGet::GetResult(CString& text) {
    if (result != 0) {
        return result;
    }
    text = value;
    return 0;
}
