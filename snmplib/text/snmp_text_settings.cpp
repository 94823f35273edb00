/*
 * Turns each way of not getting the INI file's name (a failed lookup, an empty name, an exception)
 * into false, so callers have no error to handle.
 */
#include "snmplib/text/snmp_text_settings.h"

#include "nms/settings/config.h"
#include "platform/win32/profile.h"

bool nms_snmp_text_raw_mode() noexcept {
    try {
        // The console INI file's name, as setting 16 gives it.
        char iniFile[261];
        if (nms_config_get(NMS_CFG_INI_FILE, iniFile, sizeof iniFile) != NMS_OK ||
            iniFile[0] == '\0') {
            return false;
        }
        return GetPrivateProfileIntA("SNMP Setup", "SNMP RAW_MODE", 0, iniFile) != 0;
    } catch (...) {
        return false;
    }
}
