/*
 * Runs course files from the fixtures folder through loadCourse and checks three outcomes: the
 * pieces and settings of a good file, refusals that leave the caller's Course as it was, and
 * oddities that are logged while the course still loads. SetUp diverts the engine's log into
 * logLines, so the tests can check both the wording and the number of messages. The closing test
 * calls readCourse instead, which accepts a course that loadCourse turns down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/CourseLoader.h"
#include "engine/base/Log.h"

namespace {

using engine::Vec2;

class CourseLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    // The sink installed in SetUp captures this, so it has to be replaced before the fixture is
    // destroyed; a later log line would otherwise be pushed into a dead vector.
    void TearDown() override {
        engine::setLogSink({});
        engine::setLogQuiet(false);
    }
    static std::string fixture(const std::string& name) { return TEST_FIXTURES "/" + name; }

    std::vector<std::string> logLines;
};

TEST_F(CourseLoaderTest, ReadsPiecesByGroupWithMapSettings) {
    Course course;
    ASSERT_TRUE(loadCourse(fixture("course_good.tmx"), 2.0f, course));
    // gtest evaluates the streamed text only when the check fails, so front() is not reached while
    // logLines is empty.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
    EXPECT_EQ(course.defaultLineWidth, 20.0f);

    // The hidden object is skipped, the first visible one wins, and the rest of the group
    // (including a rectangle) is not read. Points are halved for the 2x art canvas.
    ASSERT_TRUE(course.start);
    EXPECT_EQ(course.start->getPoints(), (std::vector<Vec2>{{0, 0}, {20, -15}, {350, 0.25f}}));
    EXPECT_EQ(course.start->getMinScale(), 1.0f) << "the start piece keeps its defaults";
    EXPECT_EQ(course.start->getBlinkCount(), 0.0f);

    // "Level1" and "notes" add nothing; the hidden level-2 object is not in the list.
    ASSERT_EQ(course.level1.size(), 2u);
    ASSERT_EQ(course.level2.size(), 1u);
    ASSERT_EQ(course.level3.size(), 1u);
    EXPECT_EQ(course.level1[0]->getPoints(), (std::vector<Vec2>{{0, 0}, {60, -30}, {120, 0}}));
    EXPECT_EQ(course.level1[1]->getPoints(), (std::vector<Vec2>{{0, 0}, {150, 0}}));
    EXPECT_EQ(course.level2[0]->getPoints(), (std::vector<Vec2>{{0, 0}, {40, 10}, {80, -10}}));

    // Holds a reference to a piece, so it is valid only while course keeps that piece.
    struct Chances {
        const LineData& piece;
        float scale, blink;
    };
    for (const Chances& c : {Chances{*course.level1[0], 0.5f, 0}, Chances{*course.level1[1], 0, 0},
                             Chances{*course.level2[0], 0, 1}, Chances{*course.level3[0], 0.25f, 0.25f}}) {
        EXPECT_FLOAT_EQ(c.piece.getScaleProbability(), c.scale);
        EXPECT_FLOAT_EQ(c.piece.getBlinkProbability(), c.blink);
    }
    // These settings are the same for the pieces of all three levels. The start piece is left out
    // because it keeps its defaults, as checked above.
    for (const auto* list : {&course.level1, &course.level2, &course.level3}) {
        for (const auto& piece : *list) {
            EXPECT_FLOAT_EQ(piece->getBlinkCount(), 3);
            EXPECT_FLOAT_EQ(piece->getBlinkDelay(), 0.6f);
            EXPECT_FLOAT_EQ(piece->getBlinkTime(), 0.5f);
            EXPECT_FLOAT_EQ(piece->getBlinkCanSee(), 0.4f);
            EXPECT_FLOAT_EQ(piece->getMaxScale(), 1.5f);
            EXPECT_FLOAT_EQ(piece->getMinScale(), 0.5f);
            EXPECT_FLOAT_EQ(piece->getScaleDelay(), 0.25f);
            EXPECT_FLOAT_EQ(piece->getScaleDownTime(), 1);
            EXPECT_FLOAT_EQ(piece->getScaleUpTime(), 0.75f);
        }
    }
}

// Factor 1 passes the file's own units through: the second start point is (40, -30) here and (20,
// -15) at factor 2.
TEST_F(CourseLoaderTest, ContentScaleFactorDividesEveryPoint) {
    Course course;
    ASSERT_TRUE(loadCourse(fixture("course_good.tmx"), 1.0f, course));
    EXPECT_EQ(course.start->getPoints()[1], Vec2(40, -30));
    EXPECT_EQ(course.level3[0]->getPoints()[1], Vec2(64, 128));
}

// One load that must fail, with the words its log line has to contain.
struct Refusal {
    const char* file;
    float contentScaleFactor;
    std::vector<const char*> mentions;  // besides the file's name
};

TEST_F(CourseLoaderTest, RefusesFilesTheGameCannotRunOn) {
    const Refusal cases[] = {
        {"no_such_course.tmx", 2, {}},
        {"course_broken.tmx", 2, {}},
        {"course_no_start.tmx", 2, {"\"start\""}},
        {"course_no_polyline.tmx", 2, {"object 7", "\"level2\"", "polyline"}},
        {"course_empty_level.tmx", 2, {"\"level3\""}},
        // The wire grows at its right end: a piece that turns back or gains no length stalls it.
        {"course_backwards.tmx", 2, {"object 5", "\"level2\"", "runs backwards at point 3 (60, 0)"}},
        {"course_stays_put.tmx", 2, {"object 4", "\"level3\"", "does not run to the right"}},
        {"course_start_backwards.tmx", 2, {"object 1", "\"start\"", "runs backwards at point 3 (-40, 0)"}},
        {"course_single_point.tmx", 2, {"object 5", "two points"}},
        // Finite as a double and infinite as a float (an invisible wire), or far beyond any screen.
        {"course_coordinate_huge.tmx", 2, {"object 5", "point 3 at (inf, 0)", "beyond"}},
        {"course_coordinate_far.tmx", 2, {"object 5", "point 2 at (200, -3e+06)", "beyond"}},
        {"course_good.tmx", 0, {"content scale factor"}},
        {"course_good.tmx", -2, {"content scale factor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        logLines.clear();
        Course course;
        // A width of -1 and one piece are planted as markers, so a loader that wrote into the
        // course before finding the error would be noticed.
        course.defaultLineWidth = -1;
        course.level1.push_back(LineData::create());
        EXPECT_FALSE(loadCourse(fixture(c.file), c.contentScaleFactor, course));
        EXPECT_EQ(course.defaultLineWidth, -1.0f) << "a refused file changes nothing";
        EXPECT_EQ(course.level1.size(), 1u);
        EXPECT_FALSE(course.start);
        // One refusal gives exactly one line. This is an ASSERT because logLines[0] is read next.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(c.file), std::string::npos) << logLines[0];
        for (const char* word : c.mentions)
            EXPECT_NE(logLines[0].find(word), std::string::npos) << logLines[0] << " / " << word;
    }
}

// The stored points are halved but the message quotes the file's units: (80, 20) in the log is the
// piece's (40, 10). Both copies of the point stay in the list.
TEST_F(CourseLoaderTest, ARepeatedPointIsLoggedAndTheCoursePlays) {
    Course course;
    ASSERT_TRUE(loadCourse(fixture("course_repeated_point.tmx"), 2.0f, course));
    ASSERT_EQ(course.level2.size(), 1u);
    EXPECT_EQ(course.level2[0]->getPoints(), (std::vector<Vec2>{{0, 0}, {40, 10}, {40, 10}, {80, 0}}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("object 5 in group \"level2\" repeats the point (80, 20)"), std::string::npos)
        << logLines[0];
}

// An out-of-range count does not refuse the file; it is replaced by 0 and logged once with the
// accepted range.
TEST_F(CourseLoaderTest, ABlinkCountBeyondAWholeNumberReadsAsZero) {
    Course course;
    ASSERT_TRUE(loadCourse(fixture("course_huge_blink.tmx"), 2.0f, course));
    EXPECT_EQ(course.level1[0]->getBlinkCount(), 0.0f);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("course_huge_blink.tmx: \"BlinkCount\" is 1000000000000, outside 0 to 1000000; using 0"),
              std::string::npos)
        << logLines[0];
}

// loadCourse refuses this same file for its third point, (60, 0). readCourse returns it, and at
// factor 2 that point is (30, 0) at index 2, since the messages count points from 1.
TEST_F(CourseLoaderTest, TheCheckersReadingKeepsPiecesThatDoNotRunForward) {
    Course course;
    ASSERT_TRUE(readCourse(fixture("course_backwards.tmx"), 2.0f, course));
    EXPECT_EQ(course.level2[0]->getPoints()[2], Vec2(30, 0));
}

}  // namespace
