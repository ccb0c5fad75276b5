/*
 * Drives a PlayerObject through jumps, falls, death and collision queries and checks the numbers
 * it produces. The fixture puts the ring at (160, 240) in a running scene and gives it a separate
 * mask sprite, which must move and change colour with it. Motion tests call update() by hand with
 * 1/60 s, while the death test advances the scene with step().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Game/Object/PlayerObject.h"
#include "WorldTestSupport.h"
#include "engine/actions/Action.h"

using namespace engine;

namespace {

class PlayerObjectTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        scene = Scene::create();
        player = PlayerObject::create();
        // A fatal failure here ends SetUp before the null ring is used, and gtest skips the test
        // body.
        ASSERT_TRUE(player);
        mask = Sprite::createWithSpriteFrameName("game_player_1.png");
        player->setPlayerMask(mask);
        player->setPosition(160, 240);
        scene->addChild(player, 2, 2);
        scene->addChild(mask, 4, 4);
        runScene(scene);
        step();
    }
    RefPtr<Scene> scene;
    RefPtr<PlayerObject> player;
    RefPtr<Sprite> mask;
};

TEST_F(PlayerObjectTest, AJumpFromRestPeaksAfter23FramesAbout40PointsUp) {
    player->jump();
    std::vector<float> ys;
    for (int i = 0; i < 60; ++i) {
        player->update(1.0f / 60);
        ys.push_back(player->getPositionY());
    }
    auto peak = std::max_element(ys.begin(), ys.end());
    EXPECT_EQ(peak - ys.begin() + 1, 23);
    // Speed drops by 9 per frame before the ring moves: frame 23 still climbs at 212.5 - 23 * 9 =
    // 5.5, frame 24 sinks at -3.5. The 23 speeds add up to 2403.5, and 2403.5 / 60 = 40.06.
    EXPECT_NEAR(*peak - 240, 40.06f, 0.01f);
    EXPECT_EQ(mask->getPosition(), player->getPosition()) << "the mask follows the ring";
}

TEST_F(PlayerObjectTest, FallingSpeedIsClampedAtMinus960) {
    // From rest, 106 frames at -9 each reach -954; the next would give -963 and is the first to be
    // clamped.
    for (int i = 0; i < 106; ++i) player->update(1.0f / 60);
    EXPECT_NEAR(player->getSpeed(), -954, 0.01f);
    player->update(1.0f / 60);
    EXPECT_EQ(player->getSpeed(), -960);
    for (int i = 0; i < 100; ++i) player->update(1.0f / 60);
    EXPECT_EQ(player->getSpeed(), -960);
}

TEST_F(PlayerObjectTest, ASecondJumpResetsTheSpeedRatherThanAddingToIt) {
    player->jump();
    player->update(1.0f / 60);
    player->jump();
    // Adding would give 203.5 + 212.5 = 416.
    EXPECT_EQ(player->getSpeed(), 212.5f);
}

TEST_F(PlayerObjectTest, ADeadRingStandsStill) {
    player->jump();
    player->update(1.0f / 60);
    player->setIsAlive(false);
    const float y = player->getPositionY(), speed = player->getSpeed();
    player->update(1.0f / 60);
    EXPECT_EQ(player->getPositionY(), y);
    EXPECT_EQ(player->getSpeed(), speed);
}

TEST_F(PlayerObjectTest, CollisionPointsFollowPositionScaleAndRotationLowerFirst) {
    // The ring is 48x128: points 2 left of its centre line, 14 above its bottom, 10 below its top.
    auto pts = player->getCollisionPoints();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], Vec2(158, 190));
    EXPECT_EQ(pts[1], Vec2(158, 294));

    player->setPositionY(100);
    player->setScale(0.5f);
    pts = player->getCollisionPoints();
    EXPECT_EQ(pts[0], Vec2(159, 100 - 32 + 7));
    EXPECT_EQ(pts[1], Vec2(159, 100 - 32 + 59));

    player->setScale(1);
    player->setRotation(180);
    // Half a turn about (160, 100) takes the offsets (-2, -50) and (-2, 54) to (2, 50) and (2,
    // -54), hence y 150 and 46.
    pts = player->getCollisionPoints();
    EXPECT_NEAR(pts[0].x, 162, 1e-3);
    EXPECT_NEAR(pts[0].y, 150, 1e-3) << "the lower point is first even when turned upside down";
    EXPECT_NEAR(pts[1].y, 46, 1e-3);
}

TEST_F(PlayerObjectTest, DeathGreysOutRingAndMaskOverAFifthOfASecond) {
    // Left running, this would have changed the scale by the time it is checked below.
    player->runAction(ScaleTo::create(1, 3));
    player->die();
    step(6);
    EXPECT_GT(player->getColor().r, 100);
    step(7);
    EXPECT_EQ(player->getColor(), (Color3B{100, 100, 100}));
    EXPECT_EQ(mask->getColor(), (Color3B{100, 100, 100}));
    EXPECT_EQ(player->getScale(), 1) << "earlier actions of the ring are stopped";
    EXPECT_TRUE(player->getIsAlive()) << "the caller marks it dead";
}

TEST_F(PlayerObjectTest, MissingFrameMakesNoRing) {
    SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    EXPECT_FALSE(PlayerObject::create());
}

}  // namespace
