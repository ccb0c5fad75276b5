#include "Game/CourseLoader.h"

#include <cmath>
#include <cstdio>

#include "engine/base/CheckedNumber.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/resources/TmxMap.h"

namespace {

using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// The wire blinks a whole number of times.
constexpr int kMaxBlinkCount = 1000000;
// A piece is a few screens long: a coordinate (in the file's pixels) beyond this is a slip of the
// editor, and one beyond a float's range would become infinite (an invisible wire, a run that
// never ends).
constexpr double kMaxCoordinate = 1e6;

double numberOf(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? 0.0 : it->second.asDouble();
}

float floatOf(const ValueMap& map, const char* key) { return static_cast<float>(numberOf(map, key)); }

// The animation settings that every level piece shares.
struct PieceSettings {
    float blinkCount, blinkDelay, blinkTime, blinkCanSee;
    float maxScale, minScale, scaleDelay, scaleDownTime, scaleUpTime;
};

std::string objectName(const std::string& group, const ValueMap& object, size_t index) {
    auto id = object.find("id");
    std::string which = id != object.end() ? id->second.asString() : "#" + std::to_string(index + 1);
    return "object " + which + " in group \"" + group + "\"";
}

std::string formatPoint(float x, float y) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", x, y);
    return buf;
}

// The object's polyline divided by the content scale factor; "" or what is wrong with it.
std::string readPoints(const ValueMap& object, float k, std::vector<Vec2>& points, std::vector<std::string>& notes) {
    auto it = object.find("polylinePoints");
    if (it == object.end() || it->second.getType() != engine::Value::Type::Vector) return "is not a polyline";
    const ValueVector& raw = it->second.asVector();
    if (raw.size() < 2) return "has a polyline of fewer than two points";
    for (size_t i = 0; i < raw.size(); ++i) {
        const double dx = raw[i]["x"].asDouble(), dy = raw[i]["y"].asDouble();
        if (!(std::fabs(dx) <= kMaxCoordinate && std::fabs(dy) <= kMaxCoordinate)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "has point %zu at (%g, %g), beyond the %g px a course coordinate may reach",
                          i + 1, dx, dy, kMaxCoordinate);
            return buf;
        }
        const float x = static_cast<float>(dx);
        const float y = static_cast<float>(dy);
        points.emplace_back(x * k, y * k);
        // A stray double click in the editor; the wire draws it as a bar of no length.
        if (i > 0 && points[i] == points[i - 1])
            notes.push_back("repeats the point " + formatPoint(x, y) + "; the course plays with it");
    }
    return {};
}

// The wire is built by appending pieces at its right end: a piece that turns back or gains no
// length would stall it (every run ends at once, or the wire grows without end).
std::string runsForward(const std::vector<Vec2>& points, float k) {
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x < points[i - 1].x)
            return "runs backwards at point " + std::to_string(i + 1) + " " +
                   formatPoint(points[i].x / k, points[i].y / k);
    if (!(points.back().x > points.front().x))
        return "does not run to the right: it ends at x " + formatPoint(points.back().x / k, points.back().y / k) +
               ", no further than it starts";
    return {};
}

bool readOrLoad(const std::string& fileName, float contentScaleFactor, Course& out, bool forwardOnly) {
    auto refuse = [&](const std::string& fault) {
        engine::log("Course %s: %s", fileName.c_str(), fault.c_str());
        return false;
    };
    if (!(contentScaleFactor > 0) || !std::isfinite(contentScaleFactor))
        return refuse("the content scale factor must be positive");
    // A missing or malformed file: the reader has logged its line naming the file and the fault.
    auto map = engine::TmxMap::create(fileName);
    if (!map) return false;

    const float k = 1.0f / contentScaleFactor;
    const ValueMap& properties = map->getProperties();
    const PieceSettings settings{
        static_cast<float>(engine::checkedInt(numberOf(properties, "BlinkCount"), 0, kMaxBlinkCount, 0,
                                              {"Course " + fileName, "BlinkCount"})),
        floatOf(properties, "BlinkDelay"),
        floatOf(properties, "BlinkTime"),
        floatOf(properties, "BlinkCanSee"),
        floatOf(properties, "MaxScale"),
        floatOf(properties, "MinScale"),
        floatOf(properties, "ScaleDelay"),
        floatOf(properties, "ScaleDownTime"),
        floatOf(properties, "ScaleUpTime"),
    };

    Course course;
    course.defaultLineWidth = floatOf(properties, "DefaultLineWidth");
    for (const auto& group : map->getObjectGroups()) {
        const std::string& name = group.getGroupName();
        const bool isStart = name == "start";
        // Groups of other names are read like level pieces (so their faults show) and dropped.
        std::vector<engine::RefPtr<LineData>>* list = name == "level1"   ? &course.level1
                                                      : name == "level2" ? &course.level2
                                                      : name == "level3" ? &course.level3
                                                                         : nullptr;
        const ValueVector& objects = group.getObjects();
        for (size_t i = 0; i < objects.size(); ++i) {
            const ValueMap& object = objects[i].asMap();
            auto visible = object.find("visible");
            if (visible != object.end() && !visible->second.asBool()) continue;

            std::vector<Vec2> points;
            std::vector<std::string> notes;
            std::string fault = readPoints(object, k, points, notes);
            if (fault.empty() && forwardOnly) fault = runsForward(points, k);
            if (!fault.empty()) return refuse(objectName(name, object, i) + " " + fault);
            for (const std::string& note : notes)
                engine::log("Course %s: %s %s", fileName.c_str(), objectName(name, object, i).c_str(), note.c_str());

            auto piece = LineData::create();
            if (isStart) {
                piece->setPoints(points);
                course.start = piece;
                break;
            }
            piece->setBlinkCount(settings.blinkCount);
            piece->setBlinkDelay(settings.blinkDelay);
            piece->setBlinkTime(settings.blinkTime);
            piece->setBlinkCanSee(settings.blinkCanSee);
            piece->setMaxScale(settings.maxScale);
            piece->setMinScale(settings.minScale);
            piece->setScaleDelay(settings.scaleDelay);
            piece->setScaleDownTime(settings.scaleDownTime);
            piece->setScaleUpTime(settings.scaleUpTime);
            piece->setPoints(points);
            piece->setScaleProbability(floatOf(object, "scale"));
            piece->setBlinkProbability(floatOf(object, "blink"));
            if (list) list->push_back(piece);
        }
    }

    if (!course.start) return refuse("no visible polyline in group \"start\"");
    const std::pair<const char*, size_t> levels[] = {
        {"level1", course.level1.size()}, {"level2", course.level2.size()}, {"level3", course.level3.size()}};
    for (const auto& [name, size] : levels)
        if (size == 0) return refuse(std::string("no visible piece in group \"") + name + "\"");

    out = std::move(course);
    return true;
}
}  // namespace

bool loadCourse(const std::string& fileName, float contentScaleFactor, Course& out) {
    return readOrLoad(fileName, contentScaleFactor, out, true);
}

bool readCourse(const std::string& fileName, float contentScaleFactor, Course& out) {
    return readOrLoad(fileName, contentScaleFactor, out, false);
}
