/*
 * Puts a GameLayer in a running scene beside a RunModel, feeds both the same input and compares
 * the answers. The first test covers positions, constants and the frames after a tap; the second
 * sweeps wires, widths, wire positions and ring heights through both collision tests. Values are
 * compared exactly except where float arithmetic rounds them differently.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Game/GameLayer.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "course/RunModel.h"
#include "game/WorldTestSupport.h"

using engine::Vec2;

namespace {

// The checker's run, without an engine, against the game's own world on the same screen: where
// the ring and the wire stand, how the ring moves, and what hits it must all be the same.
class RunModelTest : public WorldFixture {
protected:
    // The base fixture is set up before any scene or layer is created. A failed ASSERT here keeps
    // the test body from running on a missing world or an unread ring size.
    void SetUp() override {
        WorldFixture::SetUp();
        scene = engine::Scene::create();
        world = GameLayer::create();
        ASSERT_TRUE(world);
        scene->addChild(world, 1, 1);
        runScene(scene);
        ASSERT_TRUE(model.init());
    }
    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<GameLayer> world;
    RunModel model;
};

TEST_F(RunModelTest, PlacesAndMovesTheRingAsTheGameDoes) {
    PlayerObject* ring = world->getPlayer();
    LineObject* wire = world->getLine();
    EXPECT_EQ(model.getRingX(), ring->getPositionX());
    EXPECT_EQ(model.getStartY(), ring->getPositionY());
    EXPECT_EQ(model.getWireY(), wire->getPositionY());
    EXPECT_EQ(model.getWireStartX(), wire->getPositionX());
    // The model multiplies by 1/60 where this divides by 60, so the last bit may differ.
    EXPECT_FLOAT_EQ(model.getScrollStep(), world->getScrollSpeed() / 60);
    EXPECT_EQ(model.getCollisionRadius(), ring->getCollisionRadius());
    const std::vector<Vec2>& c = ring->getCollisionPoints();
    // Adding an offset to a height near 240 and subtracting it again rounds to steps of about
    // 0.000015, well inside the tolerance.
    EXPECT_NEAR(model.getLowerOffset(), c[0].y - ring->getPositionY(), 1e-4);
    EXPECT_NEAR(model.getUpperOffset(), c[1].y - ring->getPositionY(), 1e-4);

    ring->jump();
    // The first update after jump() is frame 1. The loop runs five frames past the last index,
    // where the model must still agree with the ring.
    for (int k = 1; k <= model.getMotion().getMaxIndex() + 5; ++k) {
        const float y = ring->getPositionY();
        ring->update(model.getFrameTime());
        // The position adds the rise to a height, which rounds it.
        ASSERT_NEAR(ring->getPositionY() - y, model.getMotion().rise(k), 1e-4) << "frame " << k << " after the tap";
        ASSERT_EQ(ring->getSpeed(), model.getSpeedAt(k)) << "frame " << k << " after the tap";
    }
}

TEST_F(RunModelTest, HitsWhereTheGameLayerHits) {
    PlayerObject* ring = world->getPlayer();
    LineObject* wire = world->getLine();
    const std::vector<std::vector<Vec2>> wires = {
        {{0, 0}, {400, 0}},
        {{0, 0}, {150, 0}, {170, 30}, {400, 30}},
        {{0, 0}, {140, -10}, {160, 60}, {200, -40}, {400, 0}},
    };
    // At wire x -20 the ring, at x 160, stands over the wire's own x 180; at 13.5 it stands over
    // 146.5.
    int hits = 0, misses = 0;
    for (const auto& points : wires)
        for (float width : {20.0f, 30.0f})
            for (float wireX : {-20.0f, 0.0f, 13.5f})
                for (int row = 0; row < 132; ++row) {
                    const float y = 150 + 1.37f * static_cast<float>(row);  // 150 up to 330
                    wire->setLineWidth(width);
                    wire->setPolylinePoints(points);
                    wire->setPositionX(wireX);
                    ring->setPositionY(y);
                    // Must come before pointsNearRing() and hits(), which use the points and half
                    // width stored here.
                    model.setWire(points, width);
                    const bool game = world->checkCollision(wire->getPolylinePoints());
                    ASSERT_EQ(model.hits(model.pointsNearRing(wireX), y), game)
                        << "wire " << &points - &wires[0] << ", width " << width << ", x " << wireX << ", ring at "
                        << y;
                    (game ? hits : misses)++;
                }
    // Both answers came up often.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

}  // namespace
