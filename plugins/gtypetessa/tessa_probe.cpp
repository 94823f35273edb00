#include "plugins/gtypetessa/tessa_probe.h"

#include <memory>
#include <new>
#include <string>

#include "plugins/gtypetessa/snmp_single_get.h"

namespace {

const char* const kPrivateTypeBase = "1.3.6.1.4.1.59081.2.18.22.1.2";
const char* const kSystemBase = "1.3.6.1.2.1.1";
const char* const kInstanceSuffix = ".1.0";
const char* const kTessaTypeValue = "4";
const char* const kTessaWord = "Stratobox";

std::string Quoted(const CString& text) {
    return "\"" + text.str() + "\"";
}

std::string Status(int status) {
    switch (status) {
        case QUERY_ERR_NO_ANSWER:
            return "no answer";
        case QUERY_ERR_ADD_NAME:
            return "name refused";
        default:
            return "failed with " + std::to_string(status);
    }
}

}  // namespace

ProbeOutcome AskTessa(HostMgt& host) {
    const CString privateOid = CString(kPrivateTypeBase) + kInstanceSuffix;
    std::unique_ptr<SnmpSingleGet> get(new (std::nothrow) SnmpSingleGet(privateOid, &host));
    if (!get) {
        return {ZENT_ERROR, "no single-GET object could be created"};
    }
    CString typeValue;
    const int typeStatus = get->GetResult(typeValue);
    if (!typeValue.IsEmpty() && typeStatus == 0) {
        if (typeValue.str() == kTessaTypeValue) {
            return {ZENT_YES, "private type value is \"4\""};
        }
        return {ZENT_NO, "private type value is " + Quoted(typeValue) + ", not \"4\""};
    }
    const std::string first =
        typeStatus != 0 ? "private type value: " + Status(typeStatus) : "no private type value";
    get.reset();

    const CString descrOid = CString(kSystemBase) + kInstanceSuffix;
    get.reset(new (std::nothrow) SnmpSingleGet(descrOid, &host));
    if (!get) {
        return {ZENT_ERROR, first + "; no single-GET object could be created"};
    }
    CString description;
    const int descrStatus = get->GetResult(description);
    if (descrStatus != 0) {
        return {ZENT_ERROR, first + "; system description: " + Status(descrStatus)};
    }
    if (description.IsEmpty()) {
        return {ZENT_ERROR, first + "; system description empty or missing"};
    }
    if (description.Find(kTessaWord) >= 0) {
        return {ZENT_YES,
                first + "; system description " + Quoted(description) + " contains \"Stratobox\""};
    }
    return {ZENT_NO, first + "; system description " + Quoted(description) +
                         " does not contain \"Stratobox\""};
}

ProbeOutcome TessaProbe(const ProbeRequest& request, const ProbeSettings& settings) {
    return RunProbeFrame(request, settings, &AskTessa);
}
