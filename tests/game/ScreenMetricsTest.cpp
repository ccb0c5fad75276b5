/*
 * Checks the figures derived from the window's shape: which shapes count as wide, the window's
 * size, the background's scale rates and the visible rectangle's points, and besides these the
 * release date in two time zones. The tests of shapes set a frame on the shared Director and
 * compare with values worked out by hand. The scale rate is kept after its first reading, so SetUp
 * resets GameViewHelper, and a test that reads it for several shapes has to reset it before each
 * one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Utils/CommonFunction.h"
#include "Utils/GameViewHelper.h"
#include "Utils/VisibleRect.h"
#include "support/EngineFixture.h"

using namespace engine;

class ScreenMetricsTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameViewHelper::resetForTests();
    }
    // The window as start-up sets it: 320 wide in portrait, 320 high in landscape.
    void frame(float w, float h) { setFrame(w, h); }
};

TEST_F(ScreenMetricsTest, WideShapeIsShortSideOverLongSideAboveTwoThirds) {
    // 640x960 is exactly two thirds and is not wide; 768x1024 gives 0.75 and is. 1024x768 gives
    // the same 0.75, as the shorter side is divided by the longer.
    struct Case {
        float w, h;
        bool wide;
    } cases[] = {{320, 480, false}, {640, 960, false},   {768, 1024, true}, {640, 1136, false},
                 {1024, 768, true}, {1080, 1920, false}, {1536, 2048, true}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        frame(c.w, c.h);
        EXPECT_EQ(GameViewHelper::isAspectRatioWidePortrait(), c.wide);
    }
}

TEST_F(ScreenMetricsTest, WindowSizeIsExactWhereTheFrameGivesAWholeNumber) {
    // Portrait frames come out 320 wide and landscape ones 480 wide, with the other side in
    // proportion: 1280x720 gives 480 * 720 / 1280 = 270.
    struct Case {
        float w, h, winW, winH;
    } cases[] = {{1024, 768, 480, 360}, {2048, 1536, 480, 360},         {1280, 720, 480, 270},
                 {640, 1136, 320, 568}, {1125, 2000, 320, 568.888916f}, {768, 1024, 320, 426.666656f}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        frame(c.w, c.h);
        EXPECT_EQ(Director::getInstance()->getWinSize(), Size(c.winW, c.winH));
    }
}

TEST_F(ScreenMetricsTest, BackgroundScaleRateComparesTheWindowWithTheCanvasOfItsOrientation) {
    struct Case {
        float w, h, rx, ry;
    } cases[] = {
        {640, 960, 1, 1}, {640, 1136, 1, 568.0f / 480}, {960, 640, 1, 1}, {768, 1024, 1, (320 * 1024.0f / 768) / 480}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Without this, every case after the first would read the first one's rate.
        GameViewHelper::resetForTests();
        frame(c.w, c.h);
        Vec2 r = GameViewHelper::getBGScaleRate();
        EXPECT_NEAR(r.x, c.rx, 1e-5);
        EXPECT_NEAR(r.y, c.ry, 1e-5);
    }
}

TEST_F(ScreenMetricsTest, SquareWindowIsLandscape) {
    auto* d = Director::getInstance();
    d->setView(View::create("square", {640, 640}));
    d->getView()->setDesignResolutionSize(480, 320, ResolutionPolicy::FixedWidth);  // 480x480 window
    EXPECT_FALSE(GameViewHelper::isOrientationPortrait());
    Vec2 r = GameViewHelper::getBGScaleRate();
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 480.0f / 320);
}

TEST_F(ScreenMetricsTest, ScaleRateIsKeptWhileVisibleRectFollowsTheWindow) {
    frame(640, 960);
    Vec2 first = GameViewHelper::getBGScaleRate();
    EXPECT_EQ(VisibleRect::center(), Vec2(160, 240));
    frame(640, 1136);
    // Read afresh, the height's rate would now be 568 / 480; the first reading, 1, stays.
    EXPECT_EQ(GameViewHelper::getBGScaleRate(), first);
    EXPECT_EQ(VisibleRect::center(), Vec2(160, 284));
    EXPECT_EQ(VisibleRect::top(), Vec2(160, 568));
    EXPECT_EQ(VisibleRect::rightBottom(), Vec2(320, 0));
}

TEST_F(ScreenMetricsTest, ReleaseDateIsMidnightLocalTimeInEveryZone) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate what getenv returned; after that, old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    time_t utc = CommonFunction::getEntryReleaseDate();
    setenv("TZ", "JST-9", 1);
    tzset();
    time_t tokyo = CommonFunction::getEntryReleaseDate();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(utc, 1378684800);  // 2013-09-09T00:00:00Z
    // JST-9 is nine hours ahead of UTC, so its midnight comes 32400 seconds earlier.
    EXPECT_EQ(utc - tokyo, 9 * 3600);
}
