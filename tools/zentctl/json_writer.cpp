/*
 * Writes JSON text straight to a stream as the calls arrive, so a call made in the wrong order
 * cannot be taken back. Keys, values and opening brackets first pass through BeforeValue, which
 * decides on the comma from two pieces of state: the stack first_, with one flag per open
 * container, and afterKey_, which ties a key to the value after it. Keys and string values share
 * JsonQuote for their escaping.
 */
#include "tools/zentctl/json_writer.h"

namespace zentctl {

std::string JsonQuote(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// For {"a":1,"b":2}, the first Key finds true and writes no comma, each value only clears
// afterKey_, and the second Key finds false and writes the comma.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) {
            out_ << ',';
        }
        first_.back() = false;
    }
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_ << '{';
    // Pushed after BeforeValue, so that the comma before the bracket is decided by the enclosing
    // container.
    first_.push_back(true);
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_ << '[';
    first_.push_back(true);
}

// Needs an open container, since pop_back on an empty vector is undefined. An empty stack
// afterwards means that the outermost container has closed, and the newline ends the document.
void JsonWriter::Close(char bracket) {
    first_.pop_back();
    out_ << bracket;
    if (first_.empty()) {
        out_ << '\n';
    }
}

void JsonWriter::EndObject() {
    Close('}');
}
void JsonWriter::EndArray() {
    Close(']');
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    out_ << JsonQuote(name) << ':';
    afterKey_ = true;
}

void JsonWriter::String(std::string_view value) {
    BeforeValue();
    out_ << JsonQuote(value);
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    out_ << value;
}

void JsonWriter::Null() {
    BeforeValue();
    out_ << "null";
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Field(std::string_view key, std::string_view value) {
    Key(key);
    String(value);
}

void JsonWriter::Field(std::string_view key, std::int64_t value) {
    Key(key);
    Number(value);
}

void JsonWriter::FieldOrNull(std::string_view key, const std::optional<std::string>& value) {
    Key(key);
    if (value) {
        String(*value);
    } else {
        Null();
    }
}

}  // namespace zentctl
