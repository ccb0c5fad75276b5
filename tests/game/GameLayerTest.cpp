#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Game/GameLayer.h"
#include "Game/Object/BackgroundNode.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Game/RunRules.h"
#include "WorldTestSupport.h"

using namespace engine;
using Points = std::vector<Vec2>;

namespace {

// ---- circle against thick segment ----

struct CircleCase {
    const char* what;
    Vec2 centre;
    float radius;
    Vec2 from, to;
    float halfWidth;
    bool hit;
    Vec2 contact;
};

TEST(CircleAgainstSegment, Table) {
    const CircleCase cases[] = {
        {"touching from above", {50, 17.9f}, 8, {0, 0}, {100, 0}, 10, true, {50, 0}},
        {"exactly radius + half width away", {50, 18}, 8, {0, 0}, {100, 0}, 10, true, {50, 0}},
        {"just outside", {50, 18.1f}, 8, {0, 0}, {100, 0}, 10, false, {}},
        {"below, contact is the foot", {30, -10}, 8, {0, 0}, {100, 0}, 10, true, {30, 0}},
        // Near the ends only the circle about the middle counts: radius sqrt(50^2 + 8^2).
        {"in the end region", {100.6f, 0}, 8, {0, 0}, {100, 0}, 10, true, {100.6f, 0}},
        {"past the end region", {101, 0}, 8, {0, 0}, {100, 0}, 10, false, {}},
        {"beside the end, off the line", {104, 12}, 8, {0, 0}, {100, 0}, 10, false, {}},
        {"thick wire reaches further", {50, 22.9f}, 8, {0, 0}, {100, 0}, 15, true, {50, 0}},
        {"thick wire, just outside", {50, 23.1f}, 8, {0, 0}, {100, 0}, 15, false, {}},
        {"diagonal, inside", {62, 38}, 8, {0, 0}, {100, 100}, 10, true, {50, 50}},
        {"diagonal, outside", {63, 37}, 8, {0, 0}, {100, 100}, 10, false, {}},
        {"vertical segment", {167, 50}, 8, {160, 0}, {160, 100}, 10, true, {160, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 contact(-1, -1);
        EXPECT_EQ(GameLayer::checkColiBetweenCircleAndSegment(c.centre, c.radius, c.from, c.to, c.halfWidth, contact),
                  c.hit);
        if (c.hit) {
            EXPECT_NEAR(contact.x, c.contact.x, 1e-3);
            EXPECT_NEAR(contact.y, c.contact.y, 1e-3);
        } else {
            EXPECT_EQ(contact, Vec2(-1, -1)) << "the contact is written on a hit only";
        }
    }
}

// ---- the layer ----

class GameLayerTest : public RunFixture {
protected:
    // The ring's circles are at (158, 190) and (158, 294) at the start: the opening holds the
    // wire where it crosses x = 160 between y 208 and 276.
    bool collidesWith(const Points& points) { return world->checkCollision(points); }
    // Stops the ring in place so that whole frames can run without it falling.
    void holdRing() {
        world->getPlayer()->setGravity(0);
        world->getPlayer()->setSpeed(0);
    }
    void frame(float dt = 1.0f / 60) { world->update(dt); }
};

TEST_F(GameLayerTest, BuildsTheWorldFromTheCourse) {
    buildWorld();
    EXPECT_NE(dynamic_cast<BackgroundNode*>(world->getChildByTag(1)), nullptr);
    EXPECT_EQ(world->getChildByTag(2), world->getPlayer());
    EXPECT_EQ(world->getChildByTag(3), world->getLine());
    EXPECT_NE(world->getChildByTag(4), nullptr);
    EXPECT_EQ(world->getChildByTag(5), world->getInputLayer());
    EXPECT_EQ(world->getInputLayer()->getTouchDelegate(), static_cast<TouchDelegate*>(world.get()));
    EXPECT_EQ(world->getPlayer()->getPosition(), Vec2(160, 240));
    EXPECT_EQ(world->getChildByTag(4)->getPosition(), Vec2(160, 240));
    EXPECT_EQ(world->getLine()->getPosition(), Vec2(0, 240));
    EXPECT_EQ(world->getLine()->getLineWidth(), 20);
    // The start piece (800 pixels: 400 points) and one random piece: the level-1 piece of 11.
    EXPECT_EQ(world->getLine()->getLocalPoints(), (Points{{0, 0}, {400, 0}, {411, 0}}));
    EXPECT_FALSE(world->getLine()->getIsScaling()) << "the first random piece never animates";
    EXPECT_EQ(world->getScrollSpeed(), 120);
    EXPECT_EQ(world->getDistance(), 0);
}

// The input layer learns of the run from the world's run input, not from the scene above it:
// start taps reach the scene through the world, and the run's end (a death or leaving it) ends
// the run events at once.
TEST_F(GameLayerTest, TheInputLayerFollowsTheWorldsRun) {
    for (bool leave : {false, true}) {
        buildWorld();
        InputLayer* input = world->getInputLayer();
        tap({10, 10});
        EXPECT_EQ(scene->gameStarts, 1);
        EXPECT_FALSE(input->isInGame());
        tap({10, 10});
        EXPECT_EQ(scene->gameStarts, 2);
        EXPECT_TRUE(input->isInGame());
        if (leave) {
            world->leaveRun();
        } else {
            world->gameEnd();
            EXPECT_EQ(scene->gameEnds.size(), 1u);
        }
        EXPECT_FALSE(input->isInGame()) << (leave ? "left" : "ended");
    }
    // A world on a scene of another kind has nobody to start it: no start tap is used up.
    auto plain = Scene::create();
    auto lone = GameLayer::create();
    plain->addChild(lone, 1, 1);
    Director::getInstance()->replaceScene(plain);
    step();
    tap({10, 10});
    tap({10, 10});
    EXPECT_EQ(lone->getInputLayer()->getStartTapsLeft(), 2);
    EXPECT_FALSE(lone->getIsJumpEnabled());
}

// The world reads the run's input once a step: presses that come together in one step (the start's
// and a touch, or two touches) are one jump and one tap of the record.
TEST_F(GameLayerTest, PressesWithinOneStepAreOneJump) {
    buildWorld();
    tap({10, 10});
    tap({10, 10});  // the run starts: its opening jump is pressed
    world->touchBegan({10, 10});
    world->touchBegan({20, 20});
    step();
    EXPECT_EQ(world->getRecord().taps, (std::vector<long>{0}));
    EXPECT_EQ(played("SE_Jump.mp3"), 1);
    step(5);
    world->touchBegan({10, 10});
    world->touchBegan({10, 10});
    step();
    EXPECT_EQ(world->getRecord().taps.size(), 2u);
    EXPECT_EQ(played("SE_Jump.mp3"), 2);
}

TEST_F(GameLayerTest, TheFirstFrameOfTheRunJumpsWithoutATouch) {
    buildWorld();
    tap({10, 10});
    world->touchBegan({10, 10});
    EXPECT_FALSE(world->getIsJumpRequested()) << "touches before the run request nothing";
    tap({10, 10});
    EXPECT_TRUE(world->getIsJumpRequested());
    EXPECT_EQ(played("SE_Jump.mp3"), 0);
    step();
    EXPECT_FLOAT_EQ(world->getPlayer()->getSpeed(), 212.5f - 9);
    EXPECT_FALSE(world->getIsJumpRequested());
    EXPECT_EQ(played("SE_Jump.mp3"), 1);
    EXPECT_EQ(scene->scores, (std::vector<long long>{0}));
}

TEST_F(GameLayerTest, TouchesInOneFrameGiveOneJump) {
    buildWorld();
    startRun();
    step();
    tap({100, 100});
    tap({200, 100});
    step();
    EXPECT_EQ(played("SE_Jump.mp3"), 2);
}

TEST_F(GameLayerTest, ScoreIsTheDistanceTruncated) {
    buildWorld();
    holdRing();
    for (float d : {0.99f, 1.99f, 2.0f, 100.5f}) {
        world->setDistance(d);
        frame(0);
        EXPECT_EQ(scene->scores.back(), static_cast<long long>(d)) << d;
    }
    EXPECT_EQ(scene->scores, (std::vector<long long>{0, 1, 2, 100}));
}

TEST_F(GameLayerTest, DistanceGrowsTwoMetresPerSecondAtAnyFrameRate) {
    buildWorld();
    holdRing();
    for (int i = 0; i < 30; ++i) frame(1.0f / 30);
    EXPECT_NEAR(world->getDistance(), 2, 1e-4);
    for (int i = 0; i < 240; ++i) frame(1.0f / 120);
    EXPECT_NEAR(world->getDistance(), 6, 1e-4);
}

TEST_F(GameLayerTest, PassTestCatchesAWireWhollyAboveOrBelow) {
    buildWorld();
    struct Case {
        const char* what;
        Points wire;
        bool hit;
        std::optional<Vec2> contact;  // the wire's point under the ring, when the pass test caught it
    };
    const Case cases[] = {
        {"threaded", {{0, 240}, {320, 240}}, false, std::nullopt},
        {"wholly above, out of reach of the circles", {{0, 330}, {320, 330}}, true, Vec2(160, 330)},
        {"wholly below", {{0, 150}, {240, 110}}, true, Vec2(160, 123.333f)},
        {"rising through the opening", {{100, 220}, {220, 260}}, false, std::nullopt},
        {"crossing above only at the ring's x", {{100, 240}, {160, 330}, {220, 240}}, true, std::nullopt},
        {"a vertical step at the ring's x", {{100, 240}, {160, 240}, {160, 260}, {220, 260}}, false, std::nullopt},
        {"the wire ends before the ring", {{0, 330}, {100, 330}}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(collidesWith(c.wire), c.hit);
        if (c.contact) {
            EXPECT_NEAR(world->getContactPoint().x, c.contact->x, 1e-3);
            EXPECT_NEAR(world->getContactPoint().y, c.contact->y, 1e-3);
        }
    }
}

TEST_F(GameLayerTest, TrimmingAndExtendingInOneFrameTakeEffectInTheNextTest) {
    buildWorld();
    holdRing();
    // Every new piece now climbs steeply right after it joins: past the ring's top at x = 160.
    for (int level = 1; level <= 3; ++level)
        for (auto& piece : world->getLevelLines(level)) piece->setPoints({{0, 0}, {20, 200}, {300, 200}});
    LineObject* wire = world->getLine();
    wire->setPosition(0, 240);
    wire->setPolylinePoints({{-50, 0}, {1, 0}, {152, 0}});

    // After the move by 2 the second point is at -1 (trim) and the end at 150 (extend); the test
    // still sees the wire as it was, which ends short of the ring.
    frame();
    EXPECT_TRUE(scene->gameEnds.empty());
    EXPECT_EQ(wire->getLocalPoints(), (Points{{1, 0}, {152, 0}, {172, 200}, {452, 200}}));
    frame();
    EXPECT_EQ(scene->gameEnds, (std::vector<bool>{false})) << "the appended piece counts a frame later";
}

TEST_F(GameLayerTest, AtMostOnePointIsTrimmedAndOnePieceAddedPerFrame) {
    buildWorld();
    holdRing();
    LineObject* wire = world->getLine();
    wire->setPolylinePoints({{-90, 0}, {-60, 0}, {-30, 0}, {150, 0}});
    frame();
    EXPECT_EQ(wire->getLocalPoints(), (Points{{-60, 0}, {-30, 0}, {150, 0}, {161, 0}}));
}

TEST_F(GameLayerTest, LevelAdvancesOneRowPerFrameAsTheDistanceReachesIt) {
    buildWorld();
    holdRing();
    struct Step {
        float distance;
        int index;
    };
    for (auto [distance, index] : {Step{99, 0}, Step{100, 1}, Step{299, 1}, Step{300, 2}, Step{5000, 2}}) {
        world->setDistance(distance);
        frame(0);
        EXPECT_EQ(Level::getCurrentLevelIndex(), index) << distance;
    }
    Level::resetLevels();
    world->setDistance(500);
    frame(0);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 1) << "one row per frame";
    frame(0);
    EXPECT_EQ(Level::getCurrentLevelIndex(), 2);
}

TEST_F(GameLayerTest, ANewLayerStartsAtTheFirstRow) {
    buildWorld();
    Level::increaseLevel();
    Level::increaseLevel();
    auto another = GameLayer::create();
    EXPECT_EQ(Level::getCurrentLevelIndex(), 0);
}

TEST_F(GameLayerTest, PiecesAreDrawnByTruncatedCumulativeBounds) {
    useLevels(TEST_FIXTURES "/levels_fractional.csv");  // 30.7, 30.7, 40: bounds 30, 60, 100
    buildWorld();
    struct Draw {
        uint32_t r;
        float pieceEnd;  // level 1 pieces are 11 long, level 2 22, level 3 33
    };
    for (auto [r, end] : {Draw{29, 11}, Draw{30, 22}, Draw{59, 22}, Draw{60, 33}, Draw{99, 33}, Draw{100, 11}}) {
        draws = {r};
        world->randomNewLine();
        EXPECT_EQ(world->getNextLinePoints().back().x, end) << "r = " << r;
    }
}

TEST_F(GameLayerTest, ARowWithTooLittleWeightDrawsFromTheFirstGroupAndSaysSoOnce) {
    useLevels(TEST_FIXTURES "/levels_fractional.csv");
    buildWorld();
    Level::increaseLevel();  // 0, 0, 0.5: no whole-number range to draw from
    logLines.clear();
    for (int i = 0; i < 3; ++i) {
        world->randomNewLine();
        EXPECT_EQ(world->getNextLinePoints().back().x, 11);
    }
    int lines = 0;
    for (auto& l : logLines) lines += l.find("add up to less than 1") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(logged("Assert failed")) << "no empty range reaches the random helper";
}

TEST_F(GameLayerTest, PiecesAnimateOnlyPastFiveMetres) {
    buildWorld();  // row 0 draws level 1 only; its piece always scales
    world->setDistance(5);
    world->randomNewLine();
    EXPECT_FALSE(world->getLine()->getIsScaling());
    world->setDistance(5.01f);
    world->randomNewLine();
    EXPECT_TRUE(world->getLine()->getIsScaling());
    EXPECT_EQ(world->getLine()->getAnimation()->getMaxValue(), 30);
    EXPECT_EQ(world->getLine()->getAnimation()->getMinValue(), 10);
}

TEST_F(GameLayerTest, ABlinkingPieceHandsTheCourseBlinkSettingsToTheWire) {
    useLevels(TEST_FIXTURES "/levels_fractional.csv");
    buildWorld();
    world->setDistance(10);
    draws = {30, 0};  // level 2, whose piece always blinks
    world->randomNewLine();
    EXPECT_TRUE(world->getLine()->getIsBlinking());
    const AnimationObject* a = world->getLine()->getAnimation();
    EXPECT_EQ(a->getAnimationUpTime(), 1) << "shown for BlinkCanSee";
    EXPECT_EQ(a->getAnimationDownTime(), 1) << "hidden for BlinkDelay";
    EXPECT_EQ(a->getDelayTime(), 0.5f) << "the pause is BlinkTime";
}

TEST_F(GameLayerTest, ARefusedCourseIsReplacedByAStraightOne) {
    for (const char* file : {"/course_no_start.tmx", "/course_broken.tmx", "/course_backwards.tmx",
                             "/course_stays_put.tmx", "/no_such_course.tmx"}) {
        SCOPED_TRACE(file);
        useCourse(std::string(TEST_FIXTURES) + file);
        logLines.clear();
        auto layer = GameLayer::create();
        ASSERT_TRUE(layer);
        EXPECT_TRUE(logged("refused; playing a straight built-in course"));
        EXPECT_EQ(layer->getLine()->getLocalPoints().back().y, 0) << "pieces join on the centre line";
        EXPECT_GT(layer->getLine()->getLocalPoints().back().x, 320);
        EXPECT_EQ(layer->getLine()->getLineWidth(), 20);
        for (int level = 1; level <= 3; ++level) EXPECT_FALSE(layer->getLevelLines(level).empty());
    }
}

TEST_F(GameLayerTest, ACourseWithARepeatedPointPlaysAsDrawn) {
    useCourse(TEST_FIXTURES "/course_repeated_point.tmx");
    logLines.clear();
    auto layer = GameLayer::create();
    ASSERT_TRUE(layer);
    EXPECT_FALSE(logged("refused"));
    EXPECT_TRUE(logged("repeats the point (80, 20)"));
    ASSERT_EQ(layer->getLevelLines(2).size(), 1u);
    EXPECT_EQ(layer->getLevelLines(2)[0]->getPoints().size(), 4u);
}

TEST_F(GameLayerTest, TheBuiltInCourseSurvivesTheOpeningJump) {
    // The opening jump throws the ring higher than a level wire leaves room for.
    useCourse(TEST_FIXTURES "/no_such_course.tmx");
    buildWorld();
    startRun();
    int peak = 0;
    for (int i = 0; i < 40 && !scene->isGameOver; ++i) {
        step();
        if (world->getPlayer()->getSpeed() > 0) peak = i;
    }
    EXPECT_FALSE(scene->isGameOver) << "the ring died in frame " << scene->scores.size();
    EXPECT_GT(peak, 20) << "the ring rose for the whole jump";
    for (int level = 1; level <= 3; ++level)
        for (const Vec2& p : world->getLevelLines(level).front()->getPoints()) EXPECT_EQ(p.y, 0);
}

TEST_F(GameLayerTest, ACourseWithoutALineWidthGetsAVisibleWire) {
    useCourse(TEST_FIXTURES "/course_no_width.tmx");
    buildWorld();
    EXPECT_EQ(world->getLine()->getLineWidth(), 20);
    EXPECT_TRUE(logged("\"DefaultLineWidth\" is missing or not positive"));
    EXPECT_EQ(world->getLine()->getLocalPoints().back(), Vec2(411, 0)) << "the course itself is used";
}

TEST_F(GameLayerTest, WithoutItsSheetNoLayerIsMade) {
    SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    EXPECT_FALSE(GameLayer::create());
    EXPECT_TRUE(logged("main_gameimage.plist"));
}

}  // namespace

// Past 2^25 design points of scrolling (77 hours) a float can no longer step by 2: the wire of a
// world whose origin stays put stops while the ring goes on. Here the run is 50 steps short of
// where the origin moves.
TEST_F(GameLayerTest, FarIntoARunTheWireStillScrollsEveryStepAndStaysNearTheOrigin) {
    buildWorld();
    holdRing();
    startRun();
    LineObject* line = world->getLine();
    const float far = RunRules::kOriginShift - 100;
    std::vector<Vec2> points = line->getLocalPoints();
    for (Vec2& p : points) p.x += far;
    line->setPolylinePoints(points);
    line->setPositionX(line->getPositionX() - far);
    for (int i = 0; i < 200; ++i) {
        const std::vector<Vec2> before = line->getPolylinePoints();
        frame();
        const std::vector<Vec2>& after = line->getPolylinePoints();
        // The first point still on the wire moved left by one step exactly (the wire drops its
        // first point once the second has left the screen).
        const size_t trimmed = before.size() > 1 && before[1].x - 2 < 0 ? 1 : 0;
        ASSERT_EQ(after.front().x, before[trimmed].x - 2) << "step " << i;
        ASSERT_GT(line->getPositionX(), -RunRules::kOriginShift - 2) << "step " << i;
    }
}

TEST_F(GameLayerTest, TheDistanceKeepsCountingFarIntoARun) {
    buildWorld();
    holdRing();
    world->setDistance(1048576);  // 2^20 m: a float adds nothing smaller than 1/16 m any more
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_NEAR(world->getDistance(), 1048576 + 10, 0.01);
    EXPECT_GE(scene->scores.back(), 1048576 + 9);
}
