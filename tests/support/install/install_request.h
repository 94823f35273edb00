// Install requests for the tests and benchmarks, in both of their forms: the request file
// that `zentctl install` reads and the ZENT_AppConfig record that the install entry point
// takes, built from one list of fields.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "instlnch.h"

namespace zent_test {

// The fields of a request by their request-file keys ("AppId", ..., "MenuItem" as ACTIONS
// or TOOLS), in file order.
using RequestFields = std::vector<std::pair<std::string, std::string>>;

// The first example application (share/zentkit/examples/miravel.ini), without its empty
// fields: nine keys, so the file text has them on lines 2 to 10.
const RequestFields& ExampleRequestFields();

// The request file of the fields: "[Application]" and one "Key = value" line each. With
// `key` given, that field's line is `line` instead ("" drops it; `line` ends in "\n").
std::string RequestFileText(const RequestFields& fields, const std::string& key = "",
                            const std::string& line = "");

// The install record of the fields: each text cut to its field's width, a field not given
// empty, MenuItem ACTIONS unless it says TOOLS.
ZENT_AppConfig AppConfigOf(const RequestFields& fields);

}  // namespace zent_test
