/*
 * Checks a LineData piece's defaults, its copying of points, and how a random draw selects an
 * animation type. The draw tests install a fixed random source through RandomHelper, which all
 * users share, and finish by setting an empty one so that later tests do not draw a constant.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Game/Object/LineData.h"
#include "Utils/RandomHelper.h"

namespace {

using engine::Vec2;

TEST(LineData, NewPieceHasNeutralAnimationSettings) {
    auto line = LineData::create();
    ASSERT_TRUE(line);
    // A start piece keeps these: a scale of 1 leaves the width alone.
    EXPECT_EQ(line->getMinScale(), 1.0f);
    EXPECT_EQ(line->getMaxScale(), 1.0f);
    EXPECT_EQ(line->getScaleDelay(), 1.0f);
    EXPECT_EQ(line->getScaleProbability(), 0.0f);
    EXPECT_EQ(line->getBlinkProbability(), 0.0f);
    EXPECT_TRUE(line->getPoints().empty());
}

TEST(LineData, SetPointsCopiesAndIgnoresItself) {
    auto line = LineData::create();
    std::vector<Vec2> points = {{0, 0}, {20, -15}, {40, 5}};
    line->setPoints(points);
    // Changes the caller's vector after the call; the piece must still hold its own copy.
    points[1] = {99, 99};
    EXPECT_EQ(line->getPoints(), (std::vector<Vec2>{{0, 0}, {20, -15}, {40, 5}}));

    // Hands the piece its own points. A setter that cleared before copying could lose them all.
    line->setPoints(line->getPoints());
    EXPECT_EQ(line->getPoints().size(), 3u);
    EXPECT_EQ(line->getPoints()[2], Vec2(40, 5));
}

// The three expected counts of a case add up to 100, one for each draw.
struct AnimationCase {
    float scale, blink;
    int expectScale, expectBlink, expectNone;  // out of the 100 draws 0..99
    int firstBlink;                            // smallest draw that blinks, -1 for none
};

TEST(LineData, RandomAnimationTypeSplitsDrawsByProbability) {
    // Scale takes the lowest draws and blink the ones after it. With 0.25 and 0.5, draws 0 to 24
    // scale, 25 to 74 blink and 75 to 99 do neither, so the first blink is at 25.
    const AnimationCase cases[] = {
        {0.5f, 0, 50, 0, 50, -1},      {0, 1, 0, 100, 0, 0},
        {0.25f, 0.5f, 25, 50, 25, 25}, {1.5f, 0.5f, 100, 0, 0, -1},  // scale wins whenever it covers every draw
        {0, 0, 0, 0, 100, -1},
    };
    for (const auto& c : cases) {
        auto line = LineData::create();
        line->setScaleProbability(c.scale);
        line->setBlinkProbability(c.blink);
        std::array<int, 3> counts{};
        int firstBlink = -1;
        for (uint32_t r = 0; r < 100; ++r) {
            RandomHelper::setSource([r] { return r; });
            int type = line->randomAnimationType();
            // These two bounds also protect the index into counts: 0 is no animation, 1 scales and
            // 2 blinks.
            ASSERT_GE(type, 0);
            ASSERT_LE(type, 2);
            ++counts[type];
            if (type == 2 && firstBlink < 0) firstBlink = static_cast<int>(r);
        }
        EXPECT_EQ(counts[1], c.expectScale) << "scale " << c.scale << " blink " << c.blink;
        EXPECT_EQ(counts[2], c.expectBlink) << "scale " << c.scale << " blink " << c.blink;
        EXPECT_EQ(counts[0], c.expectNone) << "scale " << c.scale << " blink " << c.blink;
        EXPECT_EQ(firstBlink, c.firstBlink);
    }
    RandomHelper::setSource({});
}

TEST(LineData, RandomAnimationTypeDrawsFromZeroToNinetyNine) {
    auto line = LineData::create();
    line->setScaleProbability(0.5f);
    // 149 % 100 = 49 scales, 150 % 100 = 50 does not: the draw is over 100 values.
    RandomHelper::setSource([] { return 149u; });
    EXPECT_EQ(line->randomAnimationType(), 1);
    RandomHelper::setSource([] { return 150u; });
    EXPECT_EQ(line->randomAnimationType(), 0);
    RandomHelper::setSource({});
}

}  // namespace
