#include <vector>

#include "Game/Object/LineObject.h"
#include "WorldTestSupport.h"
#include "engine/render/SdlTarget.h"
#include "engine/scene/Scene.h"
#include "support/Golden.h"

using namespace engine;

namespace {
// Wires of three widths with sharp and gentle bends, a turn back and a one-point wire, on the
// game's background colour, drawn offscreen: bars, the grey rim at the bends and the joints.
class WireGolden : public WorldFixture {
protected:
    SDL_Surface* draw() {
        auto scene = Scene::create();
        scene->addChild(LayerColor::create({40, 60, 90, 255}), -1);
        const std::vector<Vec2> zigzag = {{0, 0}, {40, 30}, {70, -20}, {120, -20}, {150, 40}, {170, 10}, {250, 12}};
        const float widths[] = {20, 10, 30};
        for (int i = 0; i < 3; ++i) {
            auto wire = LineObject::create();
            wire->setLineWidth(widths[i]);
            wire->setPolylinePoints(zigzag);
            wire->setPosition(30, 380 - 130.0f * i);
            scene->addChild(wire);
        }
        auto hook = LineObject::create();
        hook->setPolylinePoints({{0, 0}, {60, 0}, {60, 40}, {10, 45}});
        hook->setPosition(40, 20);
        scene->addChild(hook);
        auto single = LineObject::create();
        single->setLineWidth(26);
        single->setPolylinePoints({{0, 0}});
        single->setPosition(260, 50);
        scene->addChild(single);
        return frameOf(scene);
    }
    // The ripples of the course file's sine pieces, whose points at the inflections lie in line
    // with their neighbours, at three widths, appended as the game appends pieces; all three
    // inside the 320x480 design area.
    SDL_Surface* drawRipples() {
        auto scene = Scene::create();
        scene->addChild(LayerColor::create({40, 60, 90, 255}), -1);
        std::vector<Vec2> ripple = {{0, 0}};
        for (int i = 1; i <= 24; ++i) {
            const float y[] = {0, 10, 17.4f, 20, 17.4f, 10, 0, -10, -17.4f, -20, -17.4f, -10};
            ripple.push_back({20.0f * static_cast<float>(i), y[i % 12]});
        }
        const float widths[] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            auto wire = LineObject::create();
            wire->setLineWidth(widths[i]);
            wire->setPolylinePoints({{0, 0}, {37, 0}});
            wire->addPolyline(ripple);
            wire->setPosition(-13.25f, 400 - 140.0f * static_cast<float>(i));
            scene->addChild(wire);
        }
        return frameOf(scene);
    }
    SDL_Surface* frameOf(const RefPtr<Scene>& scene) {
        runScene(scene);
        auto target = SdlTarget::createOffscreen(640, 960);
        Director::getInstance()->setRenderTarget(target.get());
        step();
        Director::getInstance()->setRenderTarget(nullptr);
        return target->readPixels();
    }
};
}  // namespace

TEST_F(WireGolden, BarsAndJointsDrawAsTheReferenceShows) {
    SDL_Surface* frame = draw();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(matchesGolden(frame, "wire_joints", 8, 0));
    SDL_FreeSurface(frame);
}

TEST_F(WireGolden, RipplesDrawAsTheReferenceShows) {
    SDL_Surface* frame = drawRipples();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(matchesGolden(frame, "wire_ripples", 8, 0));
    SDL_FreeSurface(frame);
}
