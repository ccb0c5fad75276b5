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
