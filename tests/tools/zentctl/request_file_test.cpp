// The request-file reader and the JSON quoting, in-process: the cases whose exact result
// is easiest to see here rather than through the program's output.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/zentctl/json_writer.h"
#include "tools/zentctl/request_file.h"

namespace {

using zentctl::InstallRequest;
using zentctl::ParseRequestText;

TEST(JsonQuote, EscapesWhatJsonRequiresAndEveryNonAsciiByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"C:\\ZENT\\ZENTGR.INI", "\"C:\\\\ZENT\\\\ZENTGR.INI\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\tb\nc\rd\be\ff", "\"a\\tb\\nc\\rd\\be\\ff\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"\x7f", "\"\\u007f\""},
        {"caf\xE9", "\"caf\\u00e9\""},  // Latin-1 e-acute
        {"\xFF", "\"\\u00ff\""},
        {"/<>", "\"/<>\""},
    };
    for (const auto& c : cases) {
        // The trace shows the escaped form, which is printable even where the input holds control
        // bytes.
        SCOPED_TRACE(c.out);
        EXPECT_EQ(zentctl::JsonQuote(c.in), c.out);
    }
}

TEST(JsonWriter, PutsCommasAndNestingRight) {
    std::ostringstream out;
    zentctl::JsonWriter json(out);
    json.BeginObject();
    json.Key("a");
    json.BeginArray();
    json.Number(1);
    json.Number(-2);
    // An empty object inside the array checks both sides of the comma rule: one comma before it,
    // one before the null after it, and none inside. A value that follows Key gets a colon and no
    // comma.
    json.BeginObject();
    json.EndObject();
    json.Null();
    json.EndArray();
    json.Key("b");
    json.String("x");
    json.EndObject();
    // The line feed at the end comes without a call of its own once the outermost object is
    // closed.
    EXPECT_EQ(out.str(), "{\"a\":[1,-2,{},null],\"b\":\"x\"}\n");
}

TEST(RequestFile, ReadsEveryFieldIntoTheInstallRecord) {
    // The text mixes what a reader may meet: a byte-order mark, a CRLF line end, both comment
    // signs, blanks inside the section brackets and a key in lower case. In the last line just the
    // first equals sign separates, and a semicolon inside a value starts no comment.
    const char* text =
        "\xEF\xBB\xBF; written by hand\r\n"
        "# another comment\n"
        "  [ application ]  \n"
        "appid=MIRAVEL\n"
        "AttributeTag =   MIRAVEL Group   \n"
        "AppName = tessa.exe\n"
        "AppPath = g:\\tldev\\tessa\n"
        "CommandLine = \" -v \"\n"
        "ObjectToLaunchFor = SERVER,NODE.KORVEX\n"
        "DllName = gtypetessa.dll\n"
        "MenuItem = tools\n"
        "MenuName = MIRAVEL ...\n"
        "BitmapFile = tessa.bmp\n"
        "HelpMsg = a = b ; c\n";
    InstallRequest request;
    auto problems = ParseRequestText(text, request);
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().message;

    ZENT_AppConfig config;
    std::memset(&config, 'Z', sizeof config);  // every byte must be written
    zentctl::FillAppConfig(request, config);
    EXPECT_STREQ(config.szAppId, "MIRAVEL");
    EXPECT_STREQ(config.szAttributeTag, "MIRAVEL Group");
    EXPECT_STREQ(config.szAppName, "tessa.exe");
    EXPECT_STREQ(config.szAppPath, "g:\\tldev\\tessa");
    // The quotes are dropped but the blanks inside them stay, whereas the unquoted AttributeTag
    // above lost the blanks around its value.
    EXPECT_STREQ(config.szCommandLine, " -v ");
    EXPECT_STREQ(config.szObjectToLaunchFor, "SERVER,NODE.KORVEX");
    EXPECT_STREQ(config.szDllName, "gtypetessa.dll");
    EXPECT_EQ(config.MenuItemName, 1);
    EXPECT_STREQ(config.szMenuName, "MIRAVEL ...");
    EXPECT_STREQ(config.szBitmapFile, "tessa.bmp");
    EXPECT_STREQ(config.szHelpMsg, "a = b ; c");
    // The unused tail of each field is cleared, not left as it was.
    EXPECT_EQ(config.szAppId[sizeof config.szAppId - 1], '\0');
    EXPECT_EQ(config.szHelpMsg[sizeof config.szHelpMsg - 1], '\0');
}

TEST(RequestFile, FieldsAtTheirWidthFitAndOneMoreIsRefused) {
    for (const auto& key : zentctl::RequestKeys()) {
        // A key without a text member has no string whose width could be measured.
        if (key.text == nullptr) {
            continue;
        }
        SCOPED_TRACE(key.name);
        for (std::size_t length : {key.maxLength, key.maxLength + 1}) {
            std::string text =
                "[Application]\nAppId=A\nAttributeTag=G\nAppName=p\nDllName=d\n"
                "MenuName=m\nBitmapFile=b\n";
            // A later line for the same key would be a repeat, so replace the default.
            // An AppPath ending in a backslash joins the one-letter names within 128.
            std::string value(length, 'x');
            // JoinedPath adds a backslash unless the path ends in one, so with this ending a
            // one-letter name makes the joined path just one character longer than the value.
            if (std::string(key.name) == "AppPath") {
                value.back() = '\\';
            }
            std::string line = std::string(key.name) + "=" + value + "\n";
            // The leading line feed and the equals sign make the search match a whole key at the
            // start of a line. For AppId the line feed is at 13 and the next one at 21, so the
            // erase below takes 21 - 13 = 8 characters from 14 on: "AppId=A" and its line feed.
            std::size_t at = text.find(std::string("\n") + key.name + "=");
            if (at != std::string::npos) {
                text.erase(at + 1, text.find('\n', at + 1) - at);
            }
            text += line;
            InstallRequest request;
            auto problems = ParseRequestText(text, request);
            if (length == key.maxLength) {
                EXPECT_TRUE(problems.empty()) << problems.front().message;
                // key.text is a pointer to a member of InstallRequest, which lets one loop check
                // each text field.
                EXPECT_EQ((request.*(key.text)).size(), length);
            } else {
                // Exactly one problem: a value that is too long must not also be reported for its
                // joined path.
                ASSERT_EQ(problems.size(), 1u);
                EXPECT_EQ(problems[0].message, std::string(key.name) + " is " +
                                                   std::to_string(length) +
                                                   " characters long; at most " +
                                                   std::to_string(key.maxLength) + " fit");
            }
        }
    }
}

TEST(RequestFile, ReportsEveryProblemAtOnce) {
    InstallRequest request;
    auto problems = ParseRequestText("[Application]\nAppId=\nFoo=1\nMenuItem=2\n", request);
    std::vector<std::string> messages;
    for (const auto& p : problems) {
        messages.push_back(std::to_string(p.line) + " " + p.message);
    }
    ASSERT_EQ(messages.size(), 8u) << ::testing::PrintToString(messages);
    // rfind from position 0 compares the beginning only, so the message may go on after the key.
    EXPECT_EQ(messages[0].rfind("3 unknown key 'Foo'", 0), 0u);
    EXPECT_EQ(messages[1], "4 MenuItem must be ACTIONS, TOOLS, 0 or 1, not '2'");
    EXPECT_EQ(messages[2], "0 AppId is empty (it is required)");
    EXPECT_EQ(messages[3], "0 AttributeTag is missing (it is required)");
}

TEST(RequestFile, JoinsNamesToTheApplicationPathWithOneBackslash) {
    // With no directory the name stays as it is; a backslash in front would make it a path from
    // the root.
    EXPECT_EQ(zentctl::JoinedPath("", "x.dll"), "x.dll");
    EXPECT_EQ(zentctl::JoinedPath("C:\\dir", "x.dll"), "C:\\dir\\x.dll");
    EXPECT_EQ(zentctl::JoinedPath("C:\\dir\\", "x.dll"), "C:\\dir\\x.dll");
}

}  // namespace
