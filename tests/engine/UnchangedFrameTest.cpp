// A window's target keeps its last frame: a frame that would draw the same pixels is not drawn
// again, so a paused screen costs no drawing.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace {
// Stands in for a window: it counts begin() calls and ignores all drawing. A frame the director
// skips shows as a count that stays put.
class CountingTarget : public engine::RenderTarget {
public:
    engine::Size getPixelSize() const override { return {640, 960}; }
    void begin(std::optional<engine::Color4B>) override { ++frames; }
    void drawBatch(engine::Texture*, engine::BlendMode, std::span<const engine::Vertex>,
                   std::span<const int>) override {}
    void end() override {}
    bool saveLastFrame(const std::string&) override { return false; }
    bool drawsPixels() const override { return false; }
    int frames = 0;
};

class UnchangedFrameTest : public EngineFixture {};

TEST_F(UnchangedFrameTest, AFrameLikeTheLastIsNotDrawnAgainUnlessAskedOrChanged) {
    auto scene = engine::Scene::create();
    auto dot = engine::DrawNode::create();
    dot->drawDot({100, 100}, 10, {1, 0, 0, 1});
    scene->addChild(dot);
    runScene(scene);
    // A local that the director holds by pointer, so the test must take it away again with
    // setRenderTarget(nullptr) before it returns.
    CountingTarget target;
    auto* d = engine::Director::getInstance();
    d->setRenderTarget(&target);
    d->drawFrame();
    d->drawFrame();
    EXPECT_EQ(target.frames, 2) << "off by default: every frame is drawn";

    d->setSkipsUnchangedFrames(true);
    d->drawFrame();
    d->drawFrame();
    d->drawFrame();
    // The count goes from 2 to 3: the first frame after switching on is still drawn, though
    // nothing in the scene has changed.
    EXPECT_EQ(target.frames, 3) << "the first frame is drawn, the same ones after it are not";
    dot->setPosition(1, 0);
    d->drawFrame();
    EXPECT_EQ(target.frames, 4) << "a node moved";
    // Nothing has changed, so this call leaves the count at 4; redrawNextFrame then forces the
    // next one although the scene is still the same.
    d->drawFrame();
    d->redrawNextFrame();
    d->drawFrame();
    EXPECT_EQ(target.frames, 5) << "the window was uncovered";
    d->captureScreen(nullptr, "/nonexistent/shot.png");
    d->drawFrame();
    EXPECT_EQ(target.frames, 6) << "a capture always draws";
    // Counts frames that were drawn, not calls: drawFrame has been called nine times by now.
    EXPECT_EQ(d->getFramesPresented(), 6u);
    d->setRenderTarget(nullptr);
}
}  // namespace
