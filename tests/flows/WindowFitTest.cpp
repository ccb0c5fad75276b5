#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AppFixture.h"
#include "Game/GameScene.h"
#include "Screens/TitleLayer.h"
#include "engine/platform/desktop/WindowFit.h"
#include "engine/render/SdlTarget.h"
#include "support/Pixels.h"

using namespace engine;
using engine::desktop::FittedTarget;

namespace {
bool near(Color4B a, Color4B b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The mean colour of a square around (x, y): steady under scaling, unlike one pixel on an edge.
Color4B meanAround(SDL_Surface* s, float x, float y, float radius) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = static_cast<int>(-radius); dy <= radius; ++dy)
        for (int dx = static_cast<int>(-radius); dx <= radius; ++dx) {
            Color4B p = pixelAt(s, static_cast<int>(x) + dx, static_cast<int>(y) + dy);
            r += p.r, g += p.g, b += p.b, ++n;
        }
    return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 255};
}

struct WindowCase {
    const char* name;
    int w, h;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name << " " << c.w << "x" << c.h; }

// The title laid out for the 640x960 frame, drawn into a window of another shape.
class WindowFit : public AppFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    void TearDown() override {
        Director::getInstance()->setRenderTarget(nullptr);
        fitted.reset();
        window.reset();
        AppFixture::TearDown();
    }
    SDL_Surface* draw(RenderTarget& target, SdlTarget& pixels) {
        Director::getInstance()->setRenderTarget(&target);
        step();
        Director::getInstance()->setRenderTarget(nullptr);
        return pixels.readPixels();
    }
    std::unique_ptr<SdlTarget> window;
    std::unique_ptr<FittedTarget> fitted;
};
}  // namespace

TEST_P(WindowFit, BarsBesideThePictureAndTouchesWhereTheButtonsAreDrawn) {
    const WindowCase& c = GetParam();
    step(30);
    auto* title = running<TitleLayer>();
    ASSERT_NE(title, nullptr);
    std::unique_ptr<SdlTarget> plain = SdlTarget::createOffscreen(640, 960);
    SDL_Surface* ref = draw(*plain, *plain);
    window = SdlTarget::createOffscreen(c.w, c.h);
    fitted =
        std::make_unique<FittedTarget>(*window, GameApp::platformConfig().frame, GameApp::platformConfig().barColor);
    SDL_Surface* shot = draw(*fitted, *window);
    ASSERT_TRUE(ref && shot);
    const desktop::WindowFit& fit = fitted->getFit();
    Rect pic = fit.picture();
    int x0 = static_cast<int>(pic.origin.x), y0 = static_cast<int>(pic.origin.y);
    int x1 = x0 + static_cast<int>(pic.size.width), y1 = y0 + static_cast<int>(pic.size.height);
    // The picture fills the window one way, centred the other.
    EXPECT_TRUE((x0 == 0 && x1 == c.w) || (y0 == 0 && y1 == c.h));
    EXPECT_LE(std::abs(x0 - (c.w - x1)), 1);
    EXPECT_LE(std::abs(y0 - (c.h - y1)), 1);
    EXPECT_NEAR(pic.size.width / pic.size.height, 640.0 / 960, 0.005);

    // Bars: every pixel outside the picture, sampled along both axes.
    int bars = 0;
    for (int y = 0; y < c.h; y += 7)
        for (int x = 0; x < c.w; x += 7) {
            bool outside = x < x0 || x >= x1 || y < y0 || y >= y1;
            if (!outside) continue;
            ++bars;
            ASSERT_EQ(pixelAt(shot, x, y), GameApp::platformConfig().barColor) << "bar pixel " << x << "," << y;
        }
    EXPECT_GT(bars, 100);
    // The picture: the frame's pixels, scaled (away from edges, where filtering blends).
    for (float fy : {0.1f, 0.35f, 0.5f, 0.8f, 0.95f})
        for (float fx : {0.1f, 0.5f, 0.9f}) {
            Vec2 f(fx * 640, fy * 960), w = fit.frameToWindow(f);
            EXPECT_TRUE(near(meanAround(shot, w.x, w.y, 12 * fit.scale), meanAround(ref, f.x, f.y, 12), 12))
                << "frame " << f.x << "," << f.y;
        }

    // A click at the start button as drawn in the window starts the game.
    Node* start = item(title, TitleLayer::kTagMainMenu, TitleLayer::kTagStart);
    ASSERT_NE(start, nullptr);
    Vec2 design = screenCentreOf(start);
    Vec2 inFrame = Director::getInstance()->getView()->getDesignToPixels().apply(design);
    Vec2 at = fit.frameToWindow(inFrame);
    EXPECT_TRUE(near(meanAround(shot, at.x, at.y, 12 * fit.scale), meanAround(ref, inFrame.x, inFrame.y, 12), 12));
    SDL_FreeSurface(ref);
    SDL_FreeSurface(shot);
    Vec2 touch = desktop::windowToDesign(fit, at);
    auto* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(TouchPhase::Began, 0, touch);
    step();
    events->dispatchTouch(TouchPhase::Ended, 0, touch);
    EXPECT_TRUE(stepUntil([&] { return running<GameScene>() != nullptr; }, 120));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowFit,
                         ::testing::Values(WindowCase{"Wider", 1200, 960}, WindowCase{"Taller", 640, 1300},
                                           WindowCase{"FullHdScaledUp", 1920, 1080},
                                           WindowCase{"SmallScaledDown", 500, 500}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// A frame that asks for a clear: the picture takes the clear colour and the bars theirs,
// whichever of the two is the larger part (cleared) and the smaller (filled).
TEST(FittedClear, ThePictureTakesTheClearColourAndTheBarsTheirs) {
    const Color4B clear{200, 10, 60, 255};
    for (auto [w, h] : {std::pair{640, 960}, {700, 960}, {640, 1400}, {1920, 1080}}) {
        std::unique_ptr<SdlTarget> window = SdlTarget::createOffscreen(w, h);
        ASSERT_NE(window, nullptr);
        FittedTarget fitted(*window, Size(640, 960), GameApp::platformConfig().barColor);
        // What an earlier frame left must not show anywhere.
        window->begin(Color4B{1, 2, 3, 255});
        fitted.begin(clear);
        fitted.end();
        SDL_Surface* shot = window->readPixels();
        ASSERT_NE(shot, nullptr);
        const Rect pic = fitted.getFit().picture();
        for (int y = 0; y < h; y += 5)
            for (int x = 0; x < w; x += 5) {
                const bool inside = x >= pic.getMinX() && x < pic.getMaxX() && y >= pic.getMinY() && y < pic.getMaxY();
                ASSERT_EQ(pixelAt(shot, x, y), inside ? clear : GameApp::platformConfig().barColor)
                    << w << "x" << h << " at " << x << "," << y;
            }
        SDL_FreeSurface(shot);
    }
}
