#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The JSON the ranking client reads and writes: the service's answers and the queue it keeps in
// the store. Small on purpose: a general JSON library was a tenth of the web build's code.
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    // The whole text as one value (white space around it allowed), or nothing if it is not JSON.
    static std::optional<JsonValue> parse(std::string_view text);

    Type type() const { return type_; }
    bool isObject() const { return type_ == Type::Object; }
    bool isArray() const { return type_ == Type::Array; }
    // An object's member (the last one of a name given twice), or nullptr.
    const JsonValue* find(std::string_view key) const;
    // A member's string, or "" when it is missing or not a string.
    std::string stringOf(std::string_view key) const;
    // A member's number as a whole number (a fraction cut toward zero), or fallback when it is
    // missing, not a number, or out of range.
    int64_t integerOf(std::string_view key, int64_t fallback) const;
    // An array's values; none for anything else.
    const std::vector<JsonValue>& items() const { return items_; }
    // The value's text as it came, for log lines.
    const std::string& text() const { return text_; }

private:
    friend class JsonParser;
    Type type_ = Type::Null;
    std::string text_;    // the source text of the value
    std::string string_;  // a string's value, decoded
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// s as a JSON string, quoted and escaped (see appendJsonString).
std::string jsonString(std::string_view s);
