#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/NullTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlTarget.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"
#include "support/Pixels.h"

using namespace engine;

namespace {
// Keeps the vertices of the last frame.
class VertexRecorder : public NullTarget {
public:
    VertexRecorder() : NullTarget({640, 960}) {}
    void begin(std::optional<Color4B> clear) override {
        NullTarget::begin(clear);
        vertices.clear();
    }
    void drawBatch(Texture* t, BlendMode m, std::span<const Vertex> v, std::span<const int> i) override {
        NullTarget::drawBatch(t, m, v, i);
        for (const Vertex& x : v) vertices.push_back({x.pos.x, x.pos.y, x.uv.x, x.uv.y});
    }
    std::vector<std::array<float, 4>> vertices;
};
}  // namespace

class RenderTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        setFrame(320, 480);  // one pixel per design point... at content scale 2 textures are halved
        scene = Scene::create();
        runScene(scene);
    }
    RefPtr<Scene> scene;
    // Four joints of a wire, and a scene of one draw node drawn into `recorder`.
    static constexpr Vec2 kJoints[4] = {{40, 40}, {80, 60}, {120, 40}, {160, 60}};
    DrawNode* dotsDrawnInto(RenderTarget& recorder) {
        Director::getInstance()->setRenderTarget(&recorder);
        auto own = Scene::create();
        auto dots = DrawNode::create();
        own->addChild(dots);
        runScene(own);
        return dots;
    }
    // Two dots a joint from the first one on, grey of radius `outer` under white of `inner`, after
    // a clear; then the vertices of the next frame.
    std::vector<std::array<float, 4>> framedDots(DrawNode& dots, VertexRecorder& recorder, float outer, float inner,
                                                 size_t first = 0) {
        drawDots(dots, outer, inner, first);
        step();
        return recorder.vertices;
    }
    static void drawDots(DrawNode& dots, float outer, float inner, size_t first = 0) {
        dots.clear();
        for (size_t i = first; i < 4; ++i) {
            dots.drawDot(kJoints[i], outer, {0.5f, 0.5f, 0.5f, 1});
            dots.drawDot(kJoints[i], inner, {1, 1, 1, 1});
        }
    }
};

TEST_F(RenderTest, ManySpritesOfOneTextureMakeOneBatch) {
    auto tex = Texture::createSolid(8, 8, {255, 255, 255, 255});
    for (int i = 0; i < 200; ++i) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(i, i);
        scene->addChild(s);
    }
    NullTarget null({320, 480});
    Director::getInstance()->setRenderTarget(&null);
    step();
    EXPECT_EQ(null.getBatches(), 1);
    // Another texture in between splits the run.
    auto other = Sprite::createWithTexture(Texture::createSolid(8, 8, {0, 0, 0, 255}));
    scene->addChild(other, 0);
    auto after = Sprite::createWithTexture(tex);
    scene->addChild(after, 0);
    step();
    EXPECT_EQ(null.getBatches(), 3);
    Director::getInstance()->setRenderTarget(nullptr);
}

namespace {
// Counts the texture deaths it is told of; it does nothing itself to leave the live list.
class ForgetCounter : public NullTarget {
public:
    explicit ForgetCounter(int& told) : NullTarget({1, 1}), told_(told) {}

protected:
    void forgetTexture(const Texture*) override { ++told_; }

private:
    int& told_;
};
}  // namespace

TEST_F(RenderTest, OnlyLiveTargetsHearOfDyingTextures) {
    int toldGone = 0, toldLive = 0;
    ForgetCounter live(toldLive);
    {
        ForgetCounter gone(toldGone);
        Texture::createSolid(1, 1, {});  // dies at once
        EXPECT_EQ(toldGone, 1);
    }
    Texture::createSolid(1, 1, {});
    EXPECT_EQ(toldGone, 1);
    EXPECT_EQ(toldLive, 2);
}

TEST_F(RenderTest, OffscreenPixelsLandWhereTheSpriteIsWithYUp) {
    auto target = SdlTarget::createOffscreen(320, 480);
    ASSERT_TRUE(target);
    Director::getInstance()->setRenderTarget(target.get());
    // 40x40 texture pixels are 20x20 points at content scale 2; one point is one pixel here.
    auto s = Sprite::createWithTexture(Texture::createSolid(40, 40, {255, 255, 255, 255}));
    s->setAnchorPoint({0, 0});
    s->setPosition(10, 20);
    s->setColor({255, 0, 0});
    scene->addChild(s);
    step();
    SDL_Surface* px = target->readPixels();
    ASSERT_NE(px, nullptr);
    // Design y 20..40 is pixel rows 440..460 counted from the top.
    EXPECT_EQ(pixelAt(px, 15, 450), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(px, 15, 430).r, 0);
    EXPECT_EQ(pixelAt(px, 35, 450).r, 0);
    EXPECT_EQ(pixelAt(px, 5, 450).r, 0);
    SDL_FreeSurface(px);
    Director::getInstance()->setRenderTarget(nullptr);
}

TEST_F(RenderTest, HalfOpacityBlendsAndDotsFill) {
    auto target = SdlTarget::createOffscreen(320, 480);
    Director::getInstance()->setRenderTarget(target.get());
    scene->addChild(LayerColor::create({0, 0, 255, 255}), -1);
    auto dots = DrawNode::create();
    dots->drawDot({100, 100}, 10, {1, 1, 1, 1});
    dots->setOpacity(128);
    scene->addChild(dots);
    step();
    SDL_Surface* px = target->readPixels();
    Color4B c = pixelAt(px, 100, 380);
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.b, 255, 3);
    EXPECT_EQ(pixelAt(px, 100, 365).r, 0);  // outside the radius
    SDL_FreeSurface(px);
    Director::getInstance()->setRenderTarget(nullptr);
}

TEST_F(RenderTest, CaptureWritesAPngThatDecodesAndReportsItsPath) {
    auto target = SdlTarget::createOffscreen(320, 480);
    Director::getInstance()->setRenderTarget(target.get());
    scene->addChild(LayerColor::create({0, 200, 0, 255}));
    std::string dir = ::testing::TempDir() + "capture-test/";
    FileUtils::getInstance()->setWritablePath(dir);
    bool called = false, ok = false;
    std::string path;
    Director::getInstance()->captureScreen(
        [&](bool success, const std::string& p) {
            called = true;
            ok = success;
            path = p;
        },
        "result.png");
    EXPECT_FALSE(called);
    step();
    ASSERT_TRUE(called);
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, FileUtils::getInstance()->getWritablePath() + "result.png");
    SDL_Surface* img = IMG_Load(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 320);
    SDL_FreeSurface(img);
    Director::getInstance()->setRenderTarget(nullptr);
}

TEST_F(RenderTest, CaptureWithoutPixelsFailsAtTheNextFrameInsteadOfWaiting) {
    int calls = 0;
    bool ok = true;
    Director::getInstance()->captureScreen(
        [&](bool success, const std::string&) {
            ++calls;
            ok = success;
        },
        "none.png");
    step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Director::getInstance()->hasPendingCapture());
}

namespace {
// Remembers whether the frame was cleared and the blend mode of each batch.
class ClearRecorder : public NullTarget {
public:
    ClearRecorder() : NullTarget({320, 480}) {}
    void begin(std::optional<Color4B> clear) override { cleared = clear.has_value(); }
    void drawBatch(Texture*, BlendMode mode, std::span<const Vertex>, std::span<const int>) override {
        modes.push_back(mode);
    }
    bool cleared = false;
    std::vector<BlendMode> modes;
};
}  // namespace

TEST_F(RenderTest, OpaqueTilesThatCoverTheScreenSkipTheClearAndFadedOnesBlend) {
    struct Case {
        const char* what;
        float secondX;      // left edge of the second 200x480 tile, in pixels
        float firstHeight;  // of the first tile
        uint8_t opacity;
        bool cleared;
        BlendMode mode;
    };
    const Case cases[] = {
        {"side by side", 200, 480, 255, false, BlendMode::Opaque},
        {"overlapping", 150, 480, 255, false, BlendMode::Opaque},
        {"a one-pixel gap", 201, 480, 255, true, BlendMode::Opaque},
        {"one short of the top", 200, 479, 255, true, BlendMode::Opaque},
        {"faded", 200, 480, 254, true, BlendMode::Normal},
    };
    auto tex = Texture::createSolid(2, 2, {10, 20, 30, 255});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->removeAllChildren();
        for (int i = 0; i < 2; ++i) {
            auto tile = Sprite::createWithTexture(tex);
            tile->setAnchorPoint({0, 0});
            tile->setScale(200, i == 0 ? c.firstHeight : 480);  // a 2x2 texture is one point, one pixel
            tile->setPosition(i == 0 ? 0 : c.secondX, 0);
            tile->setBlendMode(BlendMode::Opaque);
            tile->setOpacity(c.opacity);
            scene->addChild(tile);
        }
        ClearRecorder target;
        Director::getInstance()->setRenderTarget(&target);
        step();
        Director::getInstance()->setRenderTarget(nullptr);
        EXPECT_EQ(target.cleared, c.cleared);
        ASSERT_EQ(target.modes.size(), 1u);
        EXPECT_EQ(target.modes[0], c.mode);
    }
}

// New radii for the dots of a node draw what clearing it and drawing them again would, and are
// refused where the dots held do not follow the turn of radii.
// A shape may show where the box of its corners meets the screen (edges included); quads, the
// common case, answer as shapes of any other count do.
TEST_F(RenderTest, ShapesMayShowWhereTheBoxOfTheirCornersMeetsTheScreen) {
    struct Case {
        const char* what;
        Vec2 corners[4];
        bool shows;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"inside", {{10, 10}, {50, 10}, {10, 50}, {50, 50}}, true},
        {"across the left edge", {{-30, 10}, {5, 10}, {-30, 50}, {5, 50}}, true},
        {"touching the right edge", {{320, 10}, {360, 10}, {320, 50}, {360, 50}}, true},
        {"just past the top", {{10, 480.5f}, {50, 480.5f}, {10, 500}, {50, 500}}, false},
        {"below", {{10, -90}, {50, -90}, {10, -1}, {50, -1}}, false},
        {"left", {{-90, 10}, {-1, 10}, {-90, 50}, {-1, 50}}, false},
        {"only the last corner on screen", {{-90, -90}, {-50, -90}, {-90, -50}, {100, 100}}, true},
        {"a diagonal whose box meets it", {{-50, 240}, {160, -50}, {160, 530}, {370, 240}}, true},
        {"a broken first corner", {{nan, 10}, {50, 10}, {10, 50}, {50, 50}}, false},
        {"a broken last corner", {{10, 10}, {50, 10}, {10, 50}, {nan, 50}}, true},
    };
    Renderer renderer;
    renderer.setCullRect(Rect(0, 0, 320, 480));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renderer.mayShow(c.corners, 4), c.shows);
        Vertex vertices[4];
        for (int i = 0; i < 4; ++i) vertices[i].pos = c.corners[i];
        EXPECT_EQ(renderer.mayShow(vertices, 4), c.shows);
        const Vec2 five[5] = {c.corners[0], c.corners[1], c.corners[2], c.corners[3], c.corners[3]};
        EXPECT_EQ(renderer.mayShow(five, 5), c.shows) << "any other count";
    }
}

TEST_F(RenderTest, DotsTakeNewRadiiAsIfDrawnAgain) {
    VertexRecorder target;
    DrawNode* dots = dotsDrawnInto(target);
    drawDots(*dots, 10, 9);
    const float radii[2] = {6.5f, 5.25f};
    ASSERT_TRUE(dots->setDotRadii(radii));
    step();
    const auto updated = target.vertices;
    EXPECT_EQ(updated, framedDots(*dots, target, 6.5f, 5.25f));
    EXPECT_EQ(updated.size(), 32u);

    const float withNone[2] = {6, 0}, three[3] = {1, 2, 3};
    EXPECT_FALSE(dots->setDotRadii(withNone)) << "a dot of no radius is not held";
    EXPECT_FALSE(dots->setDotRadii(three)) << "eight dots are not whole turns of three radii";
    drawDots(*dots, 10, 0);  // the white dots are not held: the turn of two radii is broken
    EXPECT_FALSE(dots->setDotRadii(radii));
    drawDots(*dots, 10, 9);
    dots->drawSolidRect({0, 0}, {5, 5}, {1, 0, 0, 1});
    const float one[1] = {4};
    EXPECT_FALSE(dots->setDotRadii(one)) << "a rectangle has no radius";
    Director::getInstance()->setRenderTarget(nullptr);
}

// Dropping the first dots draws what drawing the others alone would, and is refused where a dot
// was not held or a rectangle is among the shapes.
TEST_F(RenderTest, DroppingTheFirstDotsDrawsAsDrawingTheRest) {
    VertexRecorder target;
    DrawNode* dots = dotsDrawnInto(target);
    drawDots(*dots, 10, 9);
    ASSERT_TRUE(dots->dropFirstDots(2));
    EXPECT_EQ(dots->getDotCount(), 6u);
    step();
    const auto dropped = target.vertices;
    EXPECT_EQ(dropped, framedDots(*dots, target, 10, 9, 1));
    EXPECT_EQ(dropped.size(), 24u);

    EXPECT_FALSE(dots->dropFirstDots(7)) << "more than are held";
    drawDots(*dots, 10, 0);
    EXPECT_FALSE(dots->dropFirstDots(2)) << "the white dots are not held";
    drawDots(*dots, 10, 9);
    dots->drawSolidRect({0, 0}, {5, 5}, {1, 0, 0, 1});
    EXPECT_FALSE(dots->dropFirstDots(2)) << "a rectangle";
    EXPECT_EQ(dots->getDotCount(), 8u) << "nothing dropped";
    Director::getInstance()->setRenderTarget(nullptr);
}
