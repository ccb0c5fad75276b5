#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace engine {

// One object group of a TMX map: its name, its custom properties and its objects in file order.
//
// Each object is a ValueMap with "id" (int, when written), "name" and "type" (strings; a class
// written as "class" is reported as "type"), "x", "y", "width", "height", "rotation" (floats,
// pixels and degrees as the file has them, 0 when absent), "visible" (bool, true when absent),
// "gid" (int, tile objects only), "polylinePoints" / "points" for a polyline / polygon (a
// ValueVector of ValueMaps with float "x" and "y", relative to the object's x, y), and its
// custom properties by name. A property never hides one of the object's own attributes.
class TmxObjectGroup {
public:
    const std::string& getGroupName() const { return name_; }
    const ValueMap& getProperties() const { return properties_; }
    const ValueVector& getObjects() const { return objects_; }

private:
    friend class TmxMap;
    std::string name_;
    ValueMap properties_;
    ValueVector objects_;
};

// The data side of a TMX map (Tiled's XML format): map properties and object groups. Tile
// layers, tilesets and image layers are skipped. Property values keep their types: string
// (default), int, float, bool, color and file as strings, object as int, class as a ValueMap.
class TmxMap : public Ref {
public:
    // Reads a file through FileUtils. Empty handle and one log line naming the file and the
    // fault when it is missing or malformed.
    static RefPtr<TmxMap> create(const std::string& fileName);
    // Same from text; sourceName stands for the file in the log line.
    static RefPtr<TmxMap> createWithXml(const std::string& xml, const std::string& sourceName = "TMX text");

    bool init(const std::string& fileName);
    bool initWithXml(const std::string& xml, const std::string& sourceName);

    const ValueMap& getProperties() const { return properties_; }
    // A null Value when the map has no such property.
    const Value& getProperty(const std::string& name) const;

    // In file order, including those inside group layers.
    const std::vector<TmxObjectGroup>& getObjectGroups() const { return groups_; }
    // The first group of that name, or nullptr; valid as long as the map lives.
    const TmxObjectGroup* getObjectGroup(const std::string& name) const;

    // In tiles, and in pixels per tile.
    Size getMapSize() const { return mapSize_; }
    Size getTileSize() const { return tileSize_; }

private:
    ValueMap properties_;
    std::vector<TmxObjectGroup> groups_;
    Size mapSize_, tileSize_;
};

}  // namespace engine
