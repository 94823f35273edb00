// Minimal JSON output for `--json`: string escaping and a writer that keeps commas and
// nesting right so that callers only say what goes in.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zentctl {

// Returns `text` as a quoted JSON string. The console's texts are single-byte and not
// necessarily UTF-8, so each byte above 0x7F is taken as the Latin-1 character of that
// code and written as \u00XX: the output is always valid JSON, whatever the input bytes.
std::string JsonQuote(std::string_view text);

// Streams one JSON document. Values are written as they are added; BeginObject/EndObject
// and BeginArray/EndArray must nest properly. Inside an object every value is preceded by
// Key(). Not re-entrant; one writer per document.
class JsonWriter {
  public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);
    void String(std::string_view value);
    void Number(std::int64_t value);
    void Null();
    void Bool(bool value);

    // A key and its value, the common case inside an object.
    void Field(std::string_view key, std::string_view value);
    void Field(std::string_view key, std::int64_t value);
    // The value, or null when there is none.
    void FieldOrNull(std::string_view key, const std::optional<std::string>& value);

  private:
    void BeforeValue();
    void Close(char bracket);

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: no element written yet
    bool afterKey_ = false;
};

}  // namespace zentctl
