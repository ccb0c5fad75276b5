/*
 * Parses an XML property list into a tree of Value objects. loadPropertyList reads the file and
 * logs failures, parsePropertyList checks the XML and finds the single value inside <plist>, and
 * Reader then descends through it, with read and readDict calling each other for nested
 * containers. The first error stops the descent: fail records it and returns false, and each level
 * passes that false up. The result reaches the caller's Value only once the whole tree has been
 * read.
 */
#include "engine/resources/PropertyList.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "engine/base/CharConv.h"
#include "engine/base/Log.h"
#include "engine/resources/DataCodec.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {
// Deep enough for any real plist, shallow enough that a hostile one cannot exhaust the stack.
constexpr int kMaxDepth = 256;

std::string trimmed(const char* s) {
    const char* ws = " \t\r\n";
    std::string t = s;
    size_t b = t.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    // Converts the two positions into a length: for " 42 " b is 1 and the last kept character is
    // at 2, so 2 - 1 + 1 = 2 characters are taken.
    return t.substr(b, t.find_last_not_of(ws) - b + 1);
}

bool parseInteger(const std::string& t, long long& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not accept a leading plus, so it is stepped over. A lone "+" then leaves
    // nothing and is refused.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // r.ptr == e demands that the whole text was used, so "12x" fails; a number too large for long
    // long fails through r.ec.
    return b != e && r.ec == std::errc() && r.ptr == e;
}

bool parseReal(const std::string& t, double& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    auto r = fromChars(b, e, v);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

class Reader {
public:
    std::string error;

    bool read(const pugi::xml_node& n, Value& out, int depth) {
        // The top value has depth 0 and each container adds one, so depth 256 is still read and
        // 257 is refused.
        if (depth > kMaxDepth) return fail(n, "nesting too deep");
        const char* name = n.name();
        if (!std::strcmp(name, "dict")) return readDict(n, out, depth);
        if (!std::strcmp(name, "array")) {
            ValueVector items;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                // Text between the items, such as the whitespace of an empty array, is not an
                // item.
                if (c.type() != pugi::node_element) continue;
                Value v;
                if (!read(c, v, depth + 1)) return false;
                items.push_back(std::move(v));
            }
            out = Value(std::move(items));
            return true;
        }
        if (!std::strcmp(name, "string") || !std::strcmp(name, "date")) {
            // A date is kept as its text, unconverted. An empty element gives an empty string.
            out = Value(std::string(n.child_value()));
            return true;
        }
        if (!std::strcmp(name, "integer")) {
            long long v;
            if (!parseInteger(trimmed(n.child_value()), v))
                return fail(n, "bad integer \"" + std::string(n.child_value()) + "\"");
            out = Value(v);
            return true;
        }
        if (!std::strcmp(name, "real")) {
            double v;
            if (!parseReal(trimmed(n.child_value()), v))
                return fail(n, "bad real \"" + std::string(n.child_value()) + "\"");
            out = Value(v);
            return true;
        }
        if (!std::strcmp(name, "true") || !std::strcmp(name, "false")) {
            out = Value(name[0] == 't');
            return true;
        }
        if (!std::strcmp(name, "data")) {
            std::string bytes;
            if (!decodeBase64(n.child_value(), bytes)) return fail(n, "bad base64 in <data>");
            // Decoded bytes are stored as a string value, so afterwards <data> is held in the same
            // way as <string>.
            out = Value(std::move(bytes));
            return true;
        }
        return fail(n, "unknown element <" + std::string(name) + ">");
    }

private:
    // Walks the children in pairs. For <key>a</key><integer>1</integer><key>b</key><true/>, c
    // starts at key a, v is the integer, and c then moves onto it so that the loop step lands on
    // key b.
    bool readDict(const pugi::xml_node& n, Value& out, int depth) {
        ValueMap map;
        pugi::xml_node c = n.first_child();
        auto nextElement = [](pugi::xml_node x) {
            while (x && x.type() != pugi::node_element) x = x.next_sibling();
            return x;
        };
        for (c = nextElement(c); c; c = nextElement(c.next_sibling())) {
            if (std::strcmp(c.name(), "key") != 0)
                return fail(c, "<dict> holds <" + std::string(c.name()) + "> where a <key> belongs");
            std::string key = c.child_value();
            pugi::xml_node v = nextElement(c.next_sibling());
            // Two keys in a row are caught here; otherwise the second key would be read as the
            // value of the first.
            if (!v || !std::strcmp(v.name(), "key")) return fail(c, "key \"" + key + "\" has no value");
            Value value;
            if (!read(v, value, depth + 1)) return false;
            // When a key is repeated, the later value replaces the earlier one.
            map[key] = std::move(value);
            c = v;
        }
        out = Value(std::move(map));
        return true;
    }

    // Returns false so that callers can record the error and leave in one statement.
    bool fail(const pugi::xml_node& n, const std::string& what) {
        error = what + " (at byte " + std::to_string(n.offset_debug()) + ")";
        return false;
    }
};
}  // namespace

bool parsePropertyList(const std::string& xmlText, Value& out, std::string& error) {
    pugi::xml_document doc;
    // parse_ws_pcdata_single keeps whitespace that is an element's only content, so a <string>
    // holding one space is not read as empty. It also leaves text nodes in blank containers, which
    // the element checks skip.
    pugi::xml_parse_result res =
        doc.load_buffer(xmlText.data(), xmlText.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!res) {
        error = std::string("bad XML: ") + res.description() + " at byte " + std::to_string(res.offset);
        return false;
    }
    pugi::xml_node plist = doc.child("plist");
    if (!plist) {
        error = "no <plist> element";
        return false;
    }
    pugi::xml_node top;
    for (pugi::xml_node c = plist.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            // A second element means the top value would be ambiguous, so it is refused instead of
            // picking one.
            if (top) {
                error = "<plist> holds more than one value";
                return false;
            }
            top = c;
        }
    if (!top) {
        error = "<plist> is empty";
        return false;
    }
    Reader reader;
    // A local value takes the result, so `out` stays as it was when read fails partway.
    Value v;
    if (!reader.read(top, v, 0)) {
        error = reader.error;
        return false;
    }
    out = std::move(v);
    return true;
}

bool loadPropertyList(const std::string& fileName, Value& out) {
    std::string text;
    if (!FileUtils::getInstance()->readFile(fileName, text)) {
        log("PropertyList: cannot read \"%s\": no such file", fileName.c_str());
        return false;
    }
    std::string error;
    // Writes straight into the caller's `out`, which is left unchanged when the parse fails.
    if (!parsePropertyList(text, out, error)) {
        log("PropertyList: \"%s\" is malformed: %s", fileName.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
