/*
 * Loads TMX maps from fixture files and from inline XML, checks the typed values that come out,
 * then feeds in faulty maps and checks that loading gives an empty handle. An object comes back as
 * a Value whose attributes, custom properties and parsed points are all reached by string key, so
 * the tests read them alike. The log counts as a result too: the first test wants logLines empty
 * after a good load, and the failure tests want a single line that names the file. Those failure
 * tests clear logLines before each input, since one test loads several.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TmxMap.h"
#include "support/FixtureFiles.h"

using engine::TmxMap;
using engine::Value;
using engine::ValueMap;

namespace {
class TmxMapTest : public FixtureFilesTest {
protected:
    // Flattens a Vector of maps with "x" and "y" into pairs, so a test can compare a whole line of
    // points, count and order included, in one EXPECT_EQ. The comparison is exact, which is why
    // the expected coordinates are numbers a float holds exactly, such as 700.5 and 0.125.
    static std::vector<std::pair<float, float>> pointsOf(const Value& list) {
        std::vector<std::pair<float, float>> pts;
        for (const Value& p : list.asVector()) pts.emplace_back(p["x"].asFloat(), p["y"].asFloat());
        return pts;
    }
};

using Points = std::vector<std::pair<float, float>>;

TEST_F(TmxMapTest, ReadsMapPropertiesWithTheirTypes) {
    auto map = TmxMap::create("tmx_reader.tmx");
    // ASSERT ends the test here on failure, before map is dereferenced below. The empty() check
    // keeps the message from indexing an empty vector when a load fails without logging.
    ASSERT_TRUE(map) << (logLines.empty() ? "" : logLines[0]);
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(map->getMapSize(), engine::Size(4, 3));
    EXPECT_EQ(map->getTileSize(), engine::Size(32, 16));

    // Type and text are compared separately because the text alone does not settle the type: an
    // Int 3 and a String "3" would both read as "3".
    struct Expected {
        const char* name;
        Value::Type type;
        std::string text;
    } cases[] = {
        {"BlinkCount", Value::Type::Int, "3"},
        {"DefaultLineWidth", Value::Type::Double, "20.5"},
        {"Flag", Value::Type::Bool, "true"},
        {"Off", Value::Type::Bool, "false"},
        {"Label", Value::Type::String, "ring & wire"},
        {"Notes", Value::Type::String, "first line\nsecond line"},
        {"Tint", Value::Type::String, "#ff336699"},
        {"Backdrop", Value::Type::String, "../images/bg.png"},
        {"Target", Value::Type::Int, "2"},
    };
    // The loop below finds only missing or wrong entries; the size check also catches a property
    // that was read but is not in the table.
    EXPECT_EQ(map->getProperties().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value& v = map->getProperty(c.name);
        EXPECT_EQ(v.getType(), c.type);
        EXPECT_EQ(v.asString(), c.text);
    }
    // Looking up an unknown name gives a null Value to test, so callers need no check beforehand.
    EXPECT_TRUE(map->getProperty("Missing").isNull());
}

TEST_F(TmxMapTest, ReadsObjectGroupsAndObjectsInFileOrder) {
    auto map = TmxMap::create("tmx_reader.tmx");
    ASSERT_TRUE(map);
    const auto& groups = map->getObjectGroups();
    // Tile layer, tileset and image layer are skipped; the group layer's object group is kept.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].getGroupName(), "start");
    EXPECT_EQ(groups[1].getGroupName(), "level1");
    EXPECT_EQ(groups[2].getGroupName(), "level2");
    // Compares addresses, not contents: the lookup by name must point at the element held in the
    // map's own list, and an unknown name must give nullptr.
    EXPECT_EQ(map->getObjectGroup("level2"), &groups[2]);
    EXPECT_EQ(map->getObjectGroup("level3"), nullptr);
    EXPECT_EQ(groups[0].getProperties().at("kind").asString(), "opening");

    const auto& start = groups[0].getObjects();
    ASSERT_EQ(start.size(), 2u);
    const Value& hidden = start[0];
    EXPECT_EQ(hidden["name"].asString(), "hidden");
    // The type is pinned as well as the value, so a number that merely reads as false would not
    // pass.
    EXPECT_EQ(hidden["visible"].getType(), Value::Type::Bool);
    EXPECT_FALSE(hidden["visible"].asBool());
    EXPECT_EQ(pointsOf(hidden["polylinePoints"]), (Points{{0, 0}, {10, 10}}));

    const Value& first = start[1];
    EXPECT_EQ(first["id"].asInt(), 2);
    EXPECT_EQ(first["name"].asString(), "first");
    EXPECT_EQ(first["type"].asString(), "piece");
    EXPECT_FLOAT_EQ(first["y"].asFloat(), 480.25f);
    EXPECT_FLOAT_EQ(first["rotation"].asFloat(), 12.5f);
    EXPECT_TRUE(first["visible"].asBool());  // absent means visible
    EXPECT_EQ(pointsOf(first["polylinePoints"]), (Points{{0, 0}, {40, -30}, {700.5f, 0.125f}}));
    EXPECT_EQ(first["blink"].getType(), Value::Type::Double);
    EXPECT_FLOAT_EQ(first["blink"].asFloat(), 0.25f);
    EXPECT_EQ(first["loops"].getType(), Value::Type::Int);
    EXPECT_EQ(first["loops"].asInt(), -2);
    EXPECT_EQ(first["x"].asFloat(), 0.0f);  // a property named "x" does not move the object

    const auto& level1 = groups[1].getObjects();
    ASSERT_EQ(level1.size(), 3u);
    EXPECT_EQ(level1[0]["width"].asFloat(), 64.0f);
    EXPECT_EQ(level1[0]["height"].asFloat(), 32.0f);
    // The key must be missing altogether for an object without a polyline. That differs from a
    // polyline with no points, which has the key with an empty list (see objs[1] in the next
    // test).
    EXPECT_FALSE(level1[0].has("polylinePoints"));
    EXPECT_EQ(pointsOf(level1[1]["points"]), (Points{{0, 0}, {8, 0}, {8, 8}}));

    ASSERT_EQ(groups[2].getObjects().size(), 1u);
    EXPECT_EQ(pointsOf(groups[2].getObjects()[0]["polylinePoints"]), (Points{{0, 0}, {10, -0.25f}}));
}

TEST_F(TmxMapTest, AcceptsOtherWritersSpellings) {
    // The points string mixes leading and trailing blanks, a line break, a tab, exponents and a
    // plus sign. It must still split into three pairs: 0,0 then 1e1,-2.5E-1, which is 10 and
    // -0.25, then +3,4.
    auto map = TmxMap::createWithXml(R"(<map width="1" height="1">
 <objectgroup name="g">
  <object id="1" class="piece" x="1" y="2" visible="1">
   <properties>
    <property name="style" type="class" propertytype="Style">
     <properties><property name="width" type="float" value="2.5"/></properties>
    </property>
    <property name="on" type="bool" value="1"/>
   </properties>
   <polyline points="  0,0
     1e1,-2.5E-1	+3,4 "/>
  </object>
  <object id="2"><polyline points=""/></object>
 </objectgroup>
</map>)");
    ASSERT_TRUE(map) << (logLines.empty() ? "" : logLines[0]);
    const auto& objs = map->getObjectGroups().at(0).getObjects();
    EXPECT_EQ(objs[0]["type"].asString(), "piece");
    EXPECT_TRUE(objs[0]["visible"].asBool());
    EXPECT_TRUE(objs[0]["on"].asBool());
    // A property of type class becomes a nested map under its own name, so its member is reached
    // with a second index and does not mix with the object's own keys.
    EXPECT_FLOAT_EQ(objs[0]["style"]["width"].asFloat(), 2.5f);
    EXPECT_EQ(pointsOf(objs[0]["polylinePoints"]), (Points{{0, 0}, {10, -0.25f}, {3, 4}}));
    // An empty points attribute is accepted, not treated as a bad point: the key is there and
    // holds a Vector with no elements.
    EXPECT_EQ(objs[1]["polylinePoints"].getType(), Value::Type::Vector);
    EXPECT_TRUE(objs[1]["polylinePoints"].asVector().empty());
}

TEST_F(TmxMapTest, MalformedMapFailsWithOneLineNamingFileAndFault) {
    // Wraps the object in an otherwise sound map, so that the fault in the object is the only
    // thing that can make the load fail.
    auto withObject = [](const std::string& object) {
        return "<map><objectgroup name=\"level1\">" + object + "</objectgroup></map>";
    };
    auto withMapProperty = [](const std::string& type, const std::string& value) {
        return "<map><properties><property name=\"P\" type=\"" + type + "\" value=\"" + value +
               "\"/></properties></map>";
    };
    // inLog is a fragment the log line must contain, so each case has to fail for its own reason
    // and not just fail. In "0,0 40" the second entry has no comma, and the expected text is point
    // 2 "40": points are counted from 1 and quoted as written. The last case shows that an empty
    // float value is an error and does not pass as 0.
    struct Case {
        const char* what;
        std::string xml;
        const char* inLog;
    } cases[] = {
        {"bad XML", "<map><objectgroup></map>", "bad XML"},
        {"not a map", "<?xml version=\"1.0\"?><tileset name=\"t\"/>", "no <map>"},
        {"point without y", withObject("<object id=\"5\"><polyline points=\"0,0 40\"/></object>"), "point 2 \"40\""},
        {"point of letters", withObject("<object id=\"5\"><polyline points=\"0,0 a,b\"/></object>"), "\"a,b\""},
        {"point of three numbers", withObject("<object id=\"5\"><polyline points=\"1,2,3\"/></object>"), "\"1,2,3\""},
        {"point not finite", withObject("<object id=\"5\"><polyline points=\"nan,1\"/></object>"), "\"nan,1\""},
        {"polygon point", withObject("<object id=\"5\"><polygon points=\"0;0\"/></object>"), "polygon"},
        {"bad x", withObject("<object id=\"5\" x=\"12px\"/>"), "x \"12px\""},
        {"bad visible", withObject("<object id=\"5\" visible=\"no\"/>"), "visible \"no\""},
        {"bad int", withMapProperty("int", "3.5"), "property \"P\""},
        {"bad float", withMapProperty("float", "fast"), "property \"P\""},
        {"bad bool", withMapProperty("bool", "yes"), "property \"P\""},
        {"bad object property",
         withObject("<object id=\"5\"><properties><property name=\"scale\" type=\"float\" value=\"\"/>"
                    "</properties></object>"),
         "object 5: property \"scale\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the line of the previous case; without this the count of one below would fail from
        // the second case on.
        logLines.clear();
        // The XML comes from memory here; the second argument is the name the log line has to
        // show.
        EXPECT_FALSE(TmxMap::createWithXml(c.xml, "course.tmx"));
        // ASSERT, because logLines[0] is read next. If it fails, the test ends and the remaining
        // cases do not run.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("course.tmx"), std::string::npos) << logLines[0];
        EXPECT_NE(logLines[0].find(c.inLog), std::string::npos) << logLines[0];
    }
}

TEST_F(TmxMapTest, MissingOrBrokenFileGivesAnEmptyHandle) {
    // Both names go through the same checks: the caller gets the same empty handle either way, and
    // the log line is what tells which file it was.
    for (const char* name : {"no_such_course.tmx", "course_broken.tmx"}) {
        SCOPED_TRACE(name);
        logLines.clear();
        EXPECT_FALSE(TmxMap::create(name));
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(name), std::string::npos) << logLines[0];
    }
}
}  // namespace
