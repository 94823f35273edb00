/*
 * Decides a server's type by up to two SNMP GETs run one after the other, and words the reason for
 * the result. TessaProbe hands AskTessa to the probe frame, and AskTessa asks for the private type
 * value first. A non-empty text there settles the answer at once; otherwise Failure turns the
 * outcome into a phrase, and the system description decides. That phrase leads every later reason,
 * so the final text shows why the fallback was needed.
 */
#include "plugins/gtypetessa/tessa_probe.h"

#include <memory>
#include <new>
#include <string>

#include "plugins/gtypetessa/snmp_single_get.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/query/query_status.h"

namespace {

const char* const kPrivateTypeBase = "1.3.6.1.4.1.59081.2.18.22.1.2";
const char* const kSystemBase = "1.3.6.1.2.1.1";
const char* const kInstanceSuffix = ".1.0";
const char* const kTessaTypeValue = "4";
const char* const kTessaWord = "Stratobox";

std::string Quoted(const CString& text) {
    return "\"" + text.str() + "\"";
}

const char* ErrorStatusName(LONG error) {
    switch (error) {
        case SNMP_ERR_TOOBIG:
            return "tooBig";
        case SNMP_ERR_NOSUCHNAME:
            return "noSuchName";
        case SNMP_ERR_BADVALUE:
            return "badValue";
        case SNMP_ERR_READONLY:
            return "readOnly";
        case SNMP_ERR_GENERR:
            return "genErr";
        default:
            return "unknown";
    }
}

// How a GET that gave no usable text ended.
std::string Failure(const char* what, int status, const SnmpSingleGet& get, HostMgt& host) {
    const std::string subject = what;
    switch (status) {
        case 0:
            break;
        case QUERY_ERR_NO_ANSWER: {
            // The first send is not a retry: 3 retries make 4 sends.
            const int sends = host.Retries() + 1;
            return subject + ": no answer after " + std::to_string(sends) +
                   (sends == 1 ? " send" : " sends");
        }
        case QUERY_ERR_ADD_NAME:
            return subject + ": name refused";
        default:
            // The engine has nowhere to send to when the host's address is unknown.
            if (host.ReadTarget() == nullptr || host.ReadTarget()->address == 0) {
                return subject + ": not sent, the host has no address";
            }
            return subject + ": failed with " + std::to_string(status);
    }
    // Tested before the error because both can be set: a noSuchName marker under another name
    // fills OtherName and AgentError alike.
    if (!get.OtherName().IsEmpty()) {
        return subject + " empty (the agent answered another variable, " + get.OtherName().str() +
               ")";
    }
    const LONG error = get.AgentError();
    if (error == SNMP_ERR_NOSUCHNAME) {
        return subject + " empty (noSuchName: the agent does not know it)";
    }
    if (error != SNMP_ERR_NOERROR) {
        return subject + " empty (the agent answered error status " + ErrorStatusName(error) +
               " (" + std::to_string(error) + "))";
    }
    return subject + " empty";
}

}  // namespace

ProbeOutcome AskTessa(HostMgt& host) {
    // Gives 1.3.6.1.4.1.59081.2.18.22.1.2.1.0.
    const CString privateOid = CString(kPrivateTypeBase) + kInstanceSuffix;
    std::unique_ptr<SnmpSingleGet> get(new (std::nothrow) SnmpSingleGet(privateOid, &host));
    if (!get) {
        return {ZENT_ERROR, "no single-GET object could be created"};
    }
    CString typeValue;
    const int typeStatus = get->GetResult(typeValue);
    if (!typeValue.IsEmpty() && typeStatus == 0) {
        // A value with a NUL byte inside is not the text before the NUL.
        if (!get->ValueWhole()) {
            return {ZENT_NO, "private type value is " + Quoted(typeValue) +
                                 " followed by a NUL byte, not \"4\""};
        }
        // The whole text must match, so "14" or "4 " is a no.
        if (typeValue.str() == kTessaTypeValue) {
            return {ZENT_YES, "private type value is \"4\""};
        }
        return {ZENT_NO, "private type value is " + Quoted(typeValue) + ", not \"4\""};
    }
    const std::string first = Failure("private type value", typeStatus, *get, host);
    // Deleted here, because reset(new ...) alone would run the second GET while the first object
    // still existed.
    get.reset();

    // The same suffix gives 1.3.6.1.2.1.1.1.0.
    const CString descrOid = CString(kSystemBase) + kInstanceSuffix;
    get.reset(new (std::nothrow) SnmpSingleGet(descrOid, &host));
    if (!get) {
        return {ZENT_ERROR, first + "; no single-GET object could be created"};
    }
    CString description;
    const int descrStatus = get->GetResult(description);
    if (descrStatus != 0 || description.IsEmpty()) {
        return {ZENT_ERROR, first + "; " + Failure("system description", descrStatus, *get, host)};
    }
    // Find returns the position of the match, so 0 means the text starts with the word. The
    // comparison is case-sensitive.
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
