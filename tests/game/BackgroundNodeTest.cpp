#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Game/Object/BackgroundNode.h"
#include "WorldTestSupport.h"

using namespace engine;

namespace {

class BackgroundNodeTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        scene = Scene::create();
        back = BackgroundNode::createWithSpriteFrameName("main_back.png");
        ASSERT_TRUE(back);
        scene->addChild(back, 1, 1);
        runScene(scene);
    }
    std::vector<float> xs() const {
        std::vector<float> v;
        for (auto& c : back->getChildren()) v.push_back(c->getPositionX());
        return v;
    }
    RefPtr<Scene> scene;
    RefPtr<BackgroundNode> back;
};

TEST_F(BackgroundNodeTest, ThreeTilesCoverA320WideWindow) {
    EXPECT_EQ(xs(), (std::vector<float>{0, 320, 640}));
    for (auto& c : back->getChildren()) EXPECT_EQ(c->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(BackgroundNodeTest, ATileWrapsOneFrameAfterItHasLeftAndTheRowStaysSeamless) {
    back->setScrollSpeed(30);  // half a point per frame
    int wrappedAt = 0;
    for (int frame = 1; frame <= 700 && !wrappedAt; ++frame) {
        back->update(1.0f / 60);
        if (back->getChildren()[0]->getPositionX() > 0) wrappedAt = frame;
    }
    // Frame 640 brings its right edge to 0 exactly, which is not yet off screen; frame 641 moves
    // it past 0, and frame 642 sees that and wraps it.
    EXPECT_EQ(wrappedAt, 642);
    auto v = xs();
    EXPECT_EQ(v[0], -321 + 960);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v[1] - v[0], 320);
    EXPECT_EQ(v[2] - v[1], 320);
}

TEST_F(BackgroundNodeTest, TheWrapTestUsesWorldCoordinates) {
    back->setPositionX(100);
    back->setScrollSpeed(30);
    // With the node 100 to the right, tile 0 is off screen only once its own x is below -420.
    for (int frame = 0; frame < 841; ++frame) back->update(1.0f / 60);
    EXPECT_EQ(back->getChildren()[0]->getPositionX(), -420.5f);
    back->update(1.0f / 60);
    EXPECT_EQ(back->getChildren()[0]->getPositionX(), -421 + 960);
}

TEST_F(BackgroundNodeTest, ZeroSpeedKeepsTheTilesPut) {
    for (int i = 0; i < 100; ++i) back->update(1.0f / 60);
    EXPECT_EQ(xs(), (std::vector<float>{0, 320, 640}));
}

TEST_F(BackgroundNodeTest, MissingFrameMakesNoBackground) {
    EXPECT_FALSE(BackgroundNode::createWithSpriteFrameName("no_such_frame.png"));
}

}  // namespace
