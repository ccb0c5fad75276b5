#include "Game/CourseLoader.h"

#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/resources/TmxMap.h"

namespace {

using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

float floatOf(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? 0.0f : it->second.asFloat();
}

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
std::string readPoints(const ValueMap& object, float k, std::vector<Vec2>& points) {
    auto it = object.find("polylinePoints");
    if (it == object.end() || it->second.getType() != engine::Value::Type::Vector) return "is not a polyline";
    const ValueVector& raw = it->second.asVector();
    if (raw.size() < 2) return "has a polyline of fewer than two points";
    for (size_t i = 0; i < raw.size(); ++i) {
        const float x = raw[i]["x"].asFloat();
        const float y = raw[i]["y"].asFloat();
        points.emplace_back(x * k, y * k);
        // The wire cannot lay out a bar of length zero.
        if (i > 0 && points[i] == points[i - 1]) return "repeats the point " + formatPoint(x, y);
    }
    return {};
}

}  // namespace

bool loadCourse(const std::string& fileName, float contentScaleFactor, Course& out) {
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
        floatOf(properties, "BlinkCount"),  floatOf(properties, "BlinkDelay"),    floatOf(properties, "BlinkTime"),
        floatOf(properties, "BlinkCanSee"), floatOf(properties, "MaxScale"),      floatOf(properties, "MinScale"),
        floatOf(properties, "ScaleDelay"),  floatOf(properties, "ScaleDownTime"), floatOf(properties, "ScaleUpTime"),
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
            std::string fault = readPoints(object, k, points);
            if (!fault.empty()) return refuse(objectName(name, object, i) + " " + fault);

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
