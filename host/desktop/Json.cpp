/*
 * Turns JSON text into a tree of JsonValue and reads members out of it. A recursive descent parser
 * walks the text once with a single position, at, which its methods advance as they accept
 * characters; a false from one of them ends the whole parse, so none steps back. Numbers are only
 * checked while parsing and stay as source text until integerOf() converts them. The lookups never
 * fail loudly: a missing member or one of the wrong type gives a null pointer, an empty string or
 * the caller's fallback.
 */
#include "desktop/Json.h"

#include <charconv>
#include <cmath>

#include "Platform/JsonString.h"
#include "engine/base/CharConv.h"

namespace {
// Each level of nesting is a level of recursion, so this bounds the stack that hostile or broken
// text can use: the outermost value has depth 0, and one at depth 65 is refused.
constexpr int kMaxDepth = 64;
}

// Stands outside the unnamed namespace because JsonValue's friend declaration names a class of the
// global one; moved inside, it would lose access to the private fields.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : s(text) {}

    bool value(JsonValue& out, int depth) {
        space();
        const size_t start = at;
        if (depth > kMaxDepth || at >= s.size()) return false;
        bool ok = false;
        switch (s[at]) {
            case '{':
                ok = object(out, depth);
                break;
            case '[':
                ok = array(out, depth);
                break;
            case '"':
                out.type_ = JsonValue::Type::String;
                ok = string(out.string_);
                break;
            case 't':
                ok = word("true", out, JsonValue::Type::Bool);
                break;
            case 'f':
                ok = word("false", out, JsonValue::Type::Bool);
                break;
            case 'n':
                ok = word("null", out, JsonValue::Type::Null);
                break;
            default:
                ok = number(out);
        }
        // The slice starts after the leading white space and ends with the value's last character.
        // integerOf() reads numbers from it, and it is the only place where true and false differ.
        if (ok) out.text_ = std::string(s.substr(start, at - start));
        return ok;
    }

    bool atEnd() {
        space();
        return at == s.size();
    }

private:
    std::string_view s;
    size_t at = 0;

    void space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
    }
    bool take(char c) {
        space();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Matches a prefix only: of "nullx" it takes "null", and the "x" left over makes the caller
    // fail, since it is neither a comma, a closing bracket nor the end.
    bool word(std::string_view w, JsonValue& out, JsonValue::Type type) {
        if (s.substr(at, w.size()) != w) return false;
        at += w.size();
        out.type_ = type;
        return true;
    }
    bool digits() {
        const size_t from = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        return at > from;
    }
    // Checks JSON's number grammar without computing a value. After a leading zero no further
    // digit is taken, so "01" stops at the 1 and fails in the caller; "1.", ".5" and "-" fail here
    // for want of digits.
    bool number(JsonValue& out) {
        if (at < s.size() && s[at] == '-') ++at;
        if (at < s.size() && s[at] == '0')
            ++at;
        else if (!digits())
            return false;
        if (at < s.size() && s[at] == '.' && (++at, !digits())) return false;
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
            if (!digits()) return false;
        }
        out.type_ = JsonValue::Type::Number;
        return true;
    }
    bool hex4(uint32_t& v) {
        if (s.size() - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[at++];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return true;
    }
    // Appends one code point as one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 gives
    // C3 and 0x80 | 0x29 gives A9.
    static void utf8(uint32_t c, std::string& out) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Expects at on the opening quote and leaves it after the closing one; text that ends first is
    // refused. Bytes from 0x80 up are copied without checking that they are valid UTF-8.
    bool string(std::string& out) {
        ++at;  // the opening quote
        out.clear();
        while (at < s.size()) {
            const char c = s[at++];
            if (c == '"') return true;
            // Control characters must come escaped. The cast matters where char is signed: without
            // it the bytes of non-ASCII text would be negative and be refused too.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= s.size()) return false;
            switch (const char e = s[at++]) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t c1 = 0;
                    if (!hex4(c1) || (c1 >= 0xDC00 && c1 < 0xE000)) return false;
                    if (c1 >= 0xD800 && c1 < 0xDC00) {
                        // A surrogate pair, or not a character.
                        uint32_t c2 = 0;
                        if (s.substr(at, 2) != "\\u") return false;
                        at += 2;
                        if (!hex4(c2) || c2 < 0xDC00 || c2 >= 0xE000) return false;
                        // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10)
                        // + 0x200 = 0x1F600.
                        c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                    }
                    utf8(c1, out);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    // A comma commits to another value, so "[1,]" fails when value() meets the bracket. object()
    // is as strict: after its comma a quoted key must follow.
    bool array(JsonValue& out, int depth) {
        ++at;
        out.type_ = JsonValue::Type::Array;
        if (take(']')) return true;
        do {
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            out.items_.push_back(std::move(item));
        } while (take(','));
        return take(']');
    }
    bool object(JsonValue& out, int depth) {
        ++at;
        out.type_ = JsonValue::Type::Object;
        if (take('}')) return true;
        do {
            std::string key;
            space();
            if (at >= s.size() || s[at] != '"' || !string(key) || !take(':')) return false;
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            out.members_.emplace_back(std::move(key), std::move(item));
        } while (take(','));
        return take('}');
    }
};

std::optional<JsonValue> JsonValue::parse(std::string_view text) {
    JsonParser parser(text);
    JsonValue v;
    // value() stops after the first complete value, so atEnd() is what refuses text such as "{}
    // x".
    if (!parser.value(v, 0) || !parser.atEnd()) return std::nullopt;
    return v;
}

// Searching from the back makes the last of two equal names win. The pointer leads into this
// value's own members and is good only as long as they are.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::string JsonValue::stringOf(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->type_ == Type::String ? v->string_ : std::string();
}

int64_t JsonValue::integerOf(std::string_view key, int64_t fallback) const {
    const JsonValue* v = find(key);
    if (!v || v->type_ != Type::Number) return fallback;
    const char* first = v->text_.data();
    const char* last = first + v->text_.size();
    int64_t whole = 0;
    // Plain integers are read exactly; through a double, those beyond 2^53 could lose their last
    // digits. Text such as "12.9" or "1e3" is not used up by from_chars and goes on to the double
    // below, giving 12 and 1000.
    if (auto [end, ec] = std::from_chars(first, last, whole); ec == std::errc() && end == last) return whole;
    double d = 0;
    engine::fromChars(first, last, d);
    // Within int64's range: -2^63 <= d < 2^63.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return fallback;
    return static_cast<int64_t>(d);
}

std::string jsonString(std::string_view s) {
    std::string out;
    appendJsonString(out, s);
    return out;
}
