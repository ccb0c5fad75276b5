/*
 * Turns TMX text into typed map properties and a list of object groups. init reads the file and
 * hands its text to initWithXml, which walks the pugixml tree with a Parser. The Parser's methods
 * return false on a fault and leave a message naming the place in error, so the walk stops at the
 * first one. Everything is gathered in locals and moved into the map only when no error was left,
 * so a failed load leaves the earlier contents alone.
 */
#include "engine/resources/TmxMap.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/base/CharConv.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {
// getProperty returns a reference, so its answer for a missing name must be an object that
// outlives the call.
const Value kNull;
// Class properties nest; a hostile file must not recurse without end.
constexpr int kMaxPropertyDepth = 32;

// The whole text must be one finite number: "12px" stops short of the end and fails, and so does
// an empty text.
bool parseDouble(const char* s, double& v) {
    const char* e = s + std::strlen(s);
    if (s != e && *s == '+') ++s;
    auto r = fromChars(s, e, v);
    return s != e && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Same rule for whole numbers, with "3.5" failing at the point and a value beyond long long
// failing by its error code. std::from_chars accepts no leading plus, so one is stepped over
// first.
bool parseInt(const char* s, long long& v) {
    const char* e = s + std::strlen(s);
    if (s != e && *s == '+') ++s;
    auto r = std::from_chars(s, e, v);
    return s != e && r.ec == std::errc() && r.ptr == e;
}

class Parser {
public:
    std::string error;

    // Keeps the first message, the one nearest the fault, and returns false so that callers can
    // write return fail(...).
    bool fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    // Fills out from the owner's properties element; an owner without one succeeds and adds
    // nothing. When a name comes twice the last one stays. On failure out may hold part of the
    // properties, so callers drop it.
    bool properties(const pugi::xml_node& owner, ValueMap& out, const std::string& where, int depth = 0) {
        if (depth > kMaxPropertyDepth) return fail(where + ": properties nested too deep");
        for (pugi::xml_node p : owner.child("properties").children("property")) {
            std::string name = p.attribute("name").value();
            std::string type = p.attribute("type").value();
            // Multi-line strings are written as the element's text instead of a value attribute.
            pugi::xml_attribute va = p.attribute("value");
            // With neither attribute nor text this is an empty string, which the string types
            // accept and the number and bool types refuse.
            const char* text = va ? va.value() : p.text().get();
            std::string at = where + ": property \"" + name + "\"";
            // NOLINTNEXTLINE(bugprone-branch-clone): an unknown type, last, is read as a string too
            if (type.empty() || type == "string" || type == "color" || type == "file") {
                out[name] = Value(std::string(text));
            } else if (type == "int" || type == "object") {
                long long v;
                if (!parseInt(text, v)) return fail(at + " of type " + type + " has value \"" + text + "\"");
                out[name] = Value(v);
            } else if (type == "float") {
                double v;
                if (!parseDouble(text, v)) return fail(at + " of type float has value \"" + text + "\"");
                out[name] = Value(v);
            } else if (type == "bool") {
                std::string t = text;
                if (t != "true" && t != "false" && t != "1" && t != "0")
                    return fail(at + " of type bool has value \"" + t + "\"");
                out[name] = Value(t == "true" || t == "1");
            } else if (type == "class") {
                ValueMap members;
                // A class value holds its members in a properties element of its own, hence the
                // recursion. Depths 0 to 32 are read; a class nested one deeper fails.
                if (!properties(p, members, at, depth + 1)) return false;
                out[name] = Value(std::move(members));
            } else {
                // A type from a newer Tiled: keep what was written.
                out[name] = Value(std::string(text));
            }
        }
        return true;
    }

    // Reads "0,0 16,8.5" into two maps with x and y. Blanks part the points, so none may stand
    // beside a comma: "0, 0" fails as point 1. An empty text gives no points and succeeds.
    bool points(const char* text, ValueVector& out, const std::string& where) {
        const char* s = text;
        int index = 0;
        while (*s) {
            while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
            if (!*s) break;
            const char* end = s;
            while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
            std::string pair(s, end);
            ++index;
            size_t comma = pair.find(',');
            double x, y;
            if (comma == std::string::npos || !parseDouble(pair.substr(0, comma).c_str(), x) ||
                !parseDouble(pair.substr(comma + 1).c_str(), y))
                return fail(where + ": point " + std::to_string(index) + " \"" + pair + "\" is not x,y");
            ValueMap pt;
            pt["x"] = Value(static_cast<float>(x));
            pt["y"] = Value(static_cast<float>(y));
            out.emplace_back(std::move(pt));
            s = end;
        }
        return true;
    }

    // A missing attribute stores 0; one that is present must parse.
    bool number(const pugi::xml_node& n, const char* attr, ValueMap& obj, const std::string& where) {
        double v = 0;
        pugi::xml_attribute a = n.attribute(attr);
        if (a && !parseDouble(a.value(), v))
            return fail(where + ": " + attr + " \"" + a.value() + "\" is not a number");
        obj[attr] = Value(v);
        return true;
    }

    bool object(const pugi::xml_node& n, ValueMap& obj, const std::string& groupWhere) {
        std::string where = groupWhere + ", object";
        // Once the id is known it joins the text used for later messages, as in object group
        // "walls", object 12.
        if (pugi::xml_attribute id = n.attribute("id")) {
            long long v;
            if (!parseInt(id.value(), v))
                return fail(where + ": id \"" + std::string(id.value()) + "\" is not a number");
            obj["id"] = Value(v);
            where += " " + std::string(id.value());
        }
        obj["name"] = Value(std::string(n.attribute("name").value()));
        // Files name the object's class under either attribute; with neither the type is an empty
        // string.
        pugi::xml_attribute type = n.attribute("type");
        if (!type) type = n.attribute("class");
        obj["type"] = Value(std::string(type.value()));
        for (const char* attr : {"x", "y", "width", "height", "rotation"})
            if (!number(n, attr, obj, where)) return false;
        // TMX keeps flip flags in the top bits of a gid; they are not split off here.
        if (pugi::xml_attribute gid = n.attribute("gid")) {
            long long v;
            if (!parseInt(gid.value(), v))
                return fail(where + ": gid \"" + std::string(gid.value()) + "\" is not a number");
            obj["gid"] = Value(v);
        }
        bool visible = true;
        if (pugi::xml_attribute vis = n.attribute("visible")) {
            std::string t = vis.value();
            if (t != "0" && t != "1" && t != "true" && t != "false")
                return fail(where + ": visible \"" + t + "\" is not 0 or 1");
            visible = t == "1" || t == "true";
        }
        obj["visible"] = Value(visible);
        if (pugi::xml_node line = n.child("polyline")) {
            ValueVector pts;
            if (!points(line.attribute("points").value(), pts, where + ", polyline")) return false;
            obj["polylinePoints"] = Value(std::move(pts));
        }
        if (pugi::xml_node poly = n.child("polygon")) {
            ValueVector pts;
            if (!points(poly.attribute("points").value(), pts, where + ", polygon")) return false;
            obj["points"] = Value(std::move(pts));
        }
        ValueMap props;
        if (!properties(n, props, where)) return false;
        // emplace skips a key already in obj: a property named "x" is dropped, as x is stored for
        // every object, while one named "gid" is kept on an object without a gid.
        for (auto& [k, v] : props) obj.emplace(k, std::move(v));  // the object's own attributes stay
        return true;
    }

    // Holds a group while parsing, since TmxObjectGroup lets only TmxMap write its members.
    struct Group {
        std::string name;
        ValueMap properties;
        ValueVector objects;
    };

    // Walks layers in file order, descending into group layers.
    bool layers(const pugi::xml_node& parent, std::vector<Group>& groups, const std::string& source, int depth = 0) {
        if (depth > kMaxPropertyDepth) return fail("group layers nested too deep");
        for (pugi::xml_node n : parent.children()) {
            // Object groups inside a group layer join the same flat list at the place where the
            // walk meets them; the group layer's own name and properties are not kept.
            if (!std::strcmp(n.name(), "group")) {
                if (!layers(n, groups, source, depth + 1)) return false;
            } else if (!std::strcmp(n.name(), "objectgroup")) {
                Group g;
                g.name = n.attribute("name").value();
                std::string where = "object group \"" + g.name + "\"";
                if (!properties(n, g.properties, where)) return false;
                for (pugi::xml_node o : n.children("object")) {
                    ValueMap obj;
                    if (!object(o, obj, where)) return false;
                    g.objects.emplace_back(std::move(obj));
                }
                groups.push_back(std::move(g));
            }
        }
        return true;
    }
};

// Absent attributes count as 0, and out is set only when both numbers are readable.
bool sizeAttributes(Parser& p, const pugi::xml_node& map, const char* w, const char* h, Size& out) {
    double v[2] = {0, 0};
    const char* names[2] = {w, h};
    for (int i = 0; i < 2; ++i) {
        pugi::xml_attribute a = map.attribute(names[i]);
        if (a && !parseDouble(a.value(), v[i]))
            return p.fail(std::string("map ") + names[i] + " \"" + a.value() + "\" is not a number");
    }
    out = Size(static_cast<float>(v[0]), static_cast<float>(v[1]));
    return true;
}
}  // namespace

RefPtr<TmxMap> TmxMap::create(const std::string& fileName) { return engine::create<TmxMap>(fileName); }

RefPtr<TmxMap> TmxMap::createWithXml(const std::string& xml, const std::string& sourceName) {
    return createWith<TmxMap>([&](TmxMap& m) { return m.initWithXml(xml, sourceName); });
}

bool TmxMap::init(const std::string& fileName) {
    std::string text;
    if (!FileUtils::getInstance()->readFile(fileName, text)) {
        log("TmxMap: cannot read \"%s\": no such file", fileName.c_str());
        return false;
    }
    return initWithXml(text, fileName);
}

bool TmxMap::initWithXml(const std::string& xml, const std::string& sourceName) {
    Parser p;
    ValueMap props;
    std::vector<Parser::Group> groups;
    Size mapSize, tileSize;
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size());
    // Each step below runs only if the ones before it succeeded. The result is judged by p.error
    // alone, so every failing path must go through fail.
    pugi::xml_node map = doc.child("map");
    if (!res)
        p.fail(std::string("bad XML: ") + res.description() + " at byte " + std::to_string(res.offset));
    else if (!map)
        p.fail("no <map> element");
    else if (sizeAttributes(p, map, "width", "height", mapSize) &&
             sizeAttributes(p, map, "tilewidth", "tileheight", tileSize) && p.properties(map, props, "map"))
        p.layers(map, groups, sourceName);
    if (!p.error.empty()) {
        log("TmxMap: \"%s\" is malformed: %s", sourceName.c_str(), p.error.c_str());
        return false;
    }
    properties_ = std::move(props);
    groups_.clear();
    for (auto& g : groups) {
        TmxObjectGroup& og = groups_.emplace_back();
        og.name_ = std::move(g.name);
        og.properties_ = std::move(g.properties);
        og.objects_ = std::move(g.objects);
    }
    mapSize_ = mapSize;
    tileSize_ = tileSize;
    return true;
}

const Value& TmxMap::getProperty(const std::string& name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? kNull : it->second;
}

const TmxObjectGroup* TmxMap::getObjectGroup(const std::string& name) const {
    for (const auto& g : groups_)
        if (g.getGroupName() == name) return &g;
    return nullptr;
}

}  // namespace engine
