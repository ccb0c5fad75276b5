#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scale9Sprite.h"
#include "support/EngineFixture.h"
#include "support/Pixels.h"

using namespace engine;

namespace engine {
void PrintTo(const Scale9Sprite::Slice& s, std::ostream* os) {
    *os << "dest(" << s.dest.origin.x << "," << s.dest.origin.y << "," << s.dest.size.width << "," << s.dest.size.height
        << ") source(" << s.source.origin.x << "," << s.source.origin.y << "," << s.source.size.width << ","
        << s.source.size.height << ")";
}
}  // namespace engine

class Scale9SpriteTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
    }
    void TearDown() override {
        TextureCache::getInstance()->removeAllTextures();
        EngineFixture::TearDown();
    }
};

// nine/nine.png is 12x6 points. Insets (4, 1, 4, 2): caps of 4 left and right, 1 at the top and
// 3 at the bottom.
TEST_F(Scale9SpriteTest, OnlyTheCentreStretchesAndCornersKeepTheirSize) {
    using S = Scale9Sprite::Slice;
    struct Case {
        Size size;
        std::vector<S> slices;
    };
    const Case cases[] = {
        {{30, 10},
         {S{{0, 9, 4, 1}, {0, 0, 4, 1}}, S{{4, 9, 22, 1}, {4, 0, 4, 1}}, S{{26, 9, 4, 1}, {8, 0, 4, 1}},
          S{{0, 3, 4, 6}, {0, 1, 4, 2}}, S{{4, 3, 22, 6}, {4, 1, 4, 2}}, S{{26, 3, 4, 6}, {8, 1, 4, 2}},
          S{{0, 0, 4, 3}, {0, 3, 4, 3}}, S{{4, 0, 22, 3}, {4, 3, 4, 3}}, S{{26, 0, 4, 3}, {8, 3, 4, 3}}}},
        // The image's own size: every piece at its own size.
        {{12, 6},
         {S{{0, 5, 4, 1}, {0, 0, 4, 1}}, S{{4, 5, 4, 1}, {4, 0, 4, 1}}, S{{8, 5, 4, 1}, {8, 0, 4, 1}},
          S{{0, 3, 4, 2}, {0, 1, 4, 2}}, S{{4, 3, 4, 2}, {4, 1, 4, 2}}, S{{8, 3, 4, 2}, {8, 1, 4, 2}},
          S{{0, 0, 4, 3}, {0, 3, 4, 3}}, S{{4, 0, 4, 3}, {4, 3, 4, 3}}, S{{8, 0, 4, 3}, {8, 3, 4, 3}}}},
        // Narrower and lower than two caps: the caps shrink in proportion, no centre is left.
        {{6, 2},
         {S{{0, 1.5f, 3, 0.5f}, {0, 0, 4, 1}}, S{{3, 1.5f, 3, 0.5f}, {8, 0, 4, 1}}, S{{0, 0, 3, 1.5f}, {0, 3, 4, 3}},
          S{{3, 0, 3, 1.5f}, {8, 3, 4, 3}}}},
        // Long and exactly as high as the caps: the middle row is gone, edges stretch sideways.
        {{100, 4},
         {S{{0, 3, 4, 1}, {0, 0, 4, 1}}, S{{4, 3, 92, 1}, {4, 0, 4, 1}}, S{{96, 3, 4, 1}, {8, 0, 4, 1}},
          S{{0, 0, 4, 3}, {0, 3, 4, 3}}, S{{4, 0, 92, 3}, {4, 3, 4, 3}}, S{{96, 0, 4, 3}, {8, 3, 4, 3}}}},
        {{0, 0}, {}},
    };
    auto s = Scale9Sprite::create("nine/nine.png", Rect(4, 1, 4, 2));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(12, 6));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "x" << c.size.height);
        s->setContentSize(c.size);
        EXPECT_EQ(s->getSlices(), c.slices);
    }
}

TEST_F(Scale9SpriteTest, InsetsOutsideTheImageAreClampedAndAWholeImageCentreIsOnePiece) {
    auto s = Scale9Sprite::create("nine/nine.png", Rect(0, 0, 12, 6));
    ASSERT_TRUE(s);
    s->setContentSize({50, 20});
    ASSERT_EQ(s->getSlices().size(), 1u);
    EXPECT_EQ(s->getSlices()[0].dest, Rect(0, 0, 50, 20));
    s->setCapInsets(Rect(-5, 2, 100, 2));  // wider than the image
    for (const auto& piece : s->getSlices()) {
        EXPECT_GE(piece.source.getMinX(), 0);
        EXPECT_LE(piece.source.getMaxX(), 12);
    }
}

TEST_F(Scale9SpriteTest, DrawsNinePiecesInOneBatchWithCornersUnstretched) {
    auto target = SdlTarget::createOffscreen(640, 960);
    ASSERT_TRUE(target);
    Director::getInstance()->setRenderTarget(target.get());
    auto scene = Scene::create();
    runScene(scene);
    // Rows and columns of nine.png are 4x2 points, nine colours.
    auto s = Scale9Sprite::create("nine/nine.png", Rect(4, 2, 4, 2));
    ASSERT_TRUE(s);
    s->setAnchorPoint({0, 0});
    s->setPosition(10, 10);
    s->setContentSize({40, 20});
    scene->addChild(s);
    step();
    EXPECT_EQ(Director::getInstance()->getBatchCount(), 1);
    SDL_Surface* px = target->readPixels();
    ASSERT_NE(px, nullptr);
    // Design point (x, y) is pixel (2x, 960 - 2y).
    auto at = [&](float x, float y) { return pixelAt(px, static_cast<int>(2 * x), static_cast<int>(960 - 2 * y)); };
    EXPECT_EQ(at(11, 29), (Color4B{255, 0, 0, 255}));      // top-left corner
    EXPECT_EQ(at(13.8f, 29), (Color4B{255, 0, 0, 255}));   // still inside it, 4 points wide
    EXPECT_EQ(at(14.2f, 29), (Color4B{0, 255, 0, 255}));   // the top edge starts there
    EXPECT_EQ(at(49, 29), (Color4B{0, 0, 255, 255}));      // top-right corner
    EXPECT_EQ(at(11, 20), (Color4B{255, 255, 0, 255}));    // left edge
    EXPECT_EQ(at(30, 20), (Color4B{255, 255, 255, 255}));  // centre
    EXPECT_EQ(at(11, 11), (Color4B{128, 0, 0, 255}));      // bottom-left corner
    EXPECT_EQ(at(49, 11), (Color4B{0, 0, 128, 255}));      // bottom-right corner
    EXPECT_EQ(at(30, 31).r, 0);                            // nothing above the content
    SDL_FreeSurface(px);

    s->setColor({0, 255, 0});
    s->setOpacity(255);
    step();
    px = target->readPixels();
    EXPECT_EQ(at(30, 20), (Color4B{0, 255, 0, 255}));
    SDL_FreeSurface(px);
    Director::getInstance()->setRenderTarget(nullptr);
}

// An image of one white colour with clear outer rows and columns (a wire outline's): blended, the
// clear margins are left out, so its bands join into one quad that covers only the white; drawn
// unblended, the margins would show, so they stay.
TEST_F(Scale9SpriteTest, ClearMarginsAreLeftOutWhenBlended) {
    // 16x8 points at the fixture's two pixels a point.
    SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 32, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(img, nullptr);
    SDL_FillRect(img, nullptr, 0);
    const SDL_Rect ink{4, 2, 24, 12};  // 2 clear columns each side, 1 clear row each
    SDL_FillRect(img, &ink, SDL_MapRGBA(img->format, 255, 255, 255, 255));
    RefPtr<Texture> tex = Texture::createWithSurface(img);
    ASSERT_TRUE(tex);
    auto target = SdlTarget::createOffscreen(640, 960);
    ASSERT_TRUE(target);
    Director::getInstance()->setRenderTarget(target.get());
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({0, 0, 0, 255}), -1);
    runScene(scene);
    // Insets 3..13 x 3..5: the clear rows fall in the top and bottom bands, the clear columns in
    // the side bands.
    auto s = Scale9Sprite::createWithTexture(tex, Rect(3, 3, 10, 2));
    ASSERT_TRUE(s);
    s->setAnchorPoint({0, 0});
    s->setPosition(10, 10);
    s->setContentSize({60, 20});
    scene->addChild(s);
    struct Case {
        BlendMode mode;
        int triangles;
    };
    for (const Case c : {Case{BlendMode::Normal, 2}, Case{BlendMode::Opaque, 18}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        s->setBlendMode(c.mode);
        step();
        // The backdrop's two triangles, then the bar's.
        EXPECT_EQ(Director::getInstance()->getRenderer()->getTriangleCount() - 2, c.triangles);
        SDL_Surface* px = target->readPixels();
        ASSERT_NE(px, nullptr);
        // Design point (x, y) is pixel (2x, 960 - 2y); the white spans x 12..68, y 11..29.
        auto at = [&](float x, float y) { return pixelAt(px, static_cast<int>(2 * x), static_cast<int>(960 - 2 * y)); };
        const Color4B white{255, 255, 255, 255};
        EXPECT_EQ(at(12.2f, 20), white);
        EXPECT_EQ(at(67.8f, 11.2f), white);
        EXPECT_EQ(at(40, 28.8f), white);
        const Color4B margin = c.mode == BlendMode::Opaque ? Color4B{0, 0, 0, 0} : Color4B{0, 0, 0, 255};
        EXPECT_EQ(at(11.8f, 20), margin);
        EXPECT_EQ(at(40, 29.2f), margin);
        EXPECT_EQ(at(68.2f, 10.8f), margin);
        SDL_FreeSurface(px);
    }
    Director::getInstance()->setRenderTarget(nullptr);
}

// A nine-slice sized like another may take the other's columns; it must then slice and draw as
// one sized on its own, and take nothing from a nine-slice of other insets, another width, or
// columns not laid out since its insets changed.
TEST_F(Scale9SpriteTest, SizedLikeAnotherSlicesAndDrawsAsSizedAlone) {
    struct Case {
        const char* what;
        Rect otherInsets;
        float otherWidth;
        bool otherStale, opaque;
    };
    const Case cases[] = {
        {"same insets and width", Rect(4, 1, 4, 2), 30, false, false},
        {"same, drawn unblended", Rect(4, 1, 4, 2), 30, false, true},
        {"other insets", Rect(2, 2, 6, 1), 30, false, false},
        {"another width", Rect(4, 1, 4, 2), 31, false, false},
        {"the other's insets just changed to these", Rect(2, 2, 6, 1), 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = Scale9Sprite::create("nine/nine.png", c.otherInsets);
        auto like = Scale9Sprite::create("nine/nine.png", Rect(4, 1, 4, 2));
        auto alone = Scale9Sprite::create("nine/nine.png", Rect(4, 1, 4, 2));
        ASSERT_TRUE(other && like && alone);
        other->setContentSize(Size(c.otherWidth, 9));
        other->getSlices();  // laid out
        if (c.otherStale) other->setCapInsets(Rect(4, 1, 4, 2));
        like->setContentSize(Size(17, 5));
        like->getSlices();
        if (c.opaque) {
            like->setBlendMode(BlendMode::Opaque);
            alone->setBlendMode(BlendMode::Opaque);
        }
        like->setContentSizeLike(Size(30, 7), *other);
        alone->setContentSize(Size(30, 7));
        EXPECT_EQ(like->getSlices(), alone->getSlices());
        auto drawn = [](Scale9Sprite& s) {
            Renderer renderer;
            renderer.beginFrame();
            s.draw(renderer, VisitState{});
            return renderer.frameDigest();
        };
        EXPECT_EQ(drawn(*like), drawn(*alone));
    }
}

TEST_F(Scale9SpriteTest, MissingImageMakesNoSprite) {
    EXPECT_FALSE(Scale9Sprite::create("nine/absent.png", Rect(1, 1, 1, 1)));
    EXPECT_TRUE(logged("absent.png"));
}
