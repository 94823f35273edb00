/*
 * Renders one ordered list of key and value pairs either as request-file text or as a
 * ZENT_AppConfig record. The text form writes whatever keys it is given, while the record form
 * knows a fixed set and throws on others.
 */
#include "tests/support/install/install_request.h"

#include <cstring>
#include <stdexcept>

#include "platform/win32/fixed_text.h"

namespace zent_test {

const RequestFields& ExampleRequestFields() {
    static const RequestFields fields = {
        {"AppId", "MIRAVEL"},
        {"AttributeTag", "MIRAVEL Group"},
        {"AppName", "g:\\tldev\\tessa\\tessa.exe"},
        {"ObjectToLaunchFor", "SERVER,NODE.KORVEX"},
        {"DllName", "g:\\tldev\\bin\\w32id\\gtypetessa.dll"},
        {"MenuItem", "ACTIONS"},
        {"MenuName", "MIRAVEL ..."},
        {"BitmapFile", "g:\\tldev\\tessa\\tessa.bmp"},
        {"HelpMsg", "Help For MIRAVEL"},
    };
    return fields;
}

std::string RequestFileText(const RequestFields& fields, const std::string& key,
                            const std::string& line) {
    std::string text = "[Application]\n";
    for (const auto& [k, v] : fields) {
        // The pair AppId and X gives "AppId = X". A key that no field has replaces nothing, and
        // `line` is then ignored; a key that occurs twice is replaced both times.
        text += (k == key) ? line : k + " = " + v + "\n";
    }
    return text;
}

ZENT_AppConfig AppConfigOf(const RequestFields& fields) {
    ZENT_AppConfig config;
    // The declaration leaves the record uninitialized, so without this the members that no pair
    // names would hold indeterminate bytes.
    std::memset(&config, 0, sizeof config);
    for (const auto& [key, value] : fields) {
        if (key == "AppId") {
            zent_text::PutFixed(config.szAppId, value);
        } else if (key == "AttributeTag") {
            zent_text::PutFixed(config.szAttributeTag, value);
        } else if (key == "AppName") {
            zent_text::PutFixed(config.szAppName, value);
        } else if (key == "AppPath") {
            zent_text::PutFixed(config.szAppPath, value);
        } else if (key == "CommandLine") {
            zent_text::PutFixed(config.szCommandLine, value);
        } else if (key == "ObjectToLaunchFor") {
            zent_text::PutFixed(config.szObjectToLaunchFor, value);
        } else if (key == "DllName") {
            zent_text::PutFixed(config.szDllName, value);
        } else if (key == "MenuItem") {
            // Only the exact text TOOLS selects TOOLS; "tools" or a misspelling becomes ACTIONS
            // without an error, unlike an unknown key.
            config.MenuItemName =
                value == "TOOLS" ? ApplicationRecord::TOOLS : ApplicationRecord::ACTIONS;
        } else if (key == "MenuName") {
            zent_text::PutFixed(config.szMenuName, value);
        } else if (key == "BitmapFile") {
            zent_text::PutFixed(config.szBitmapFile, value);
        } else if (key == "HelpMsg") {
            zent_text::PutFixed(config.szHelpMsg, value);
        } else {
            // A misspelt key stops the test here instead of giving a record that silently lacks
            // the field.
            throw std::invalid_argument("no request field is called " + key);
        }
    }
    return config;
}

}  // namespace zent_test
