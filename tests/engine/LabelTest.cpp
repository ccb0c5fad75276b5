#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/SdlTarget.h"
#include "engine/resources/FontCache.h"
#include "engine/scene/Label.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
const char* kFont = "fonts/Comfortaa-Regular.ttf";

// Bounds, in pixels, of what differs from the black background.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
};
Ink findInk(SDL_Surface* s) {
    Ink ink;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            if (p[0] < 200 && p[1] < 200 && p[2] < 200) continue;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

// The brightest and the darkest pixel of a frame, by the sum of their channels.
std::pair<Color4B, Color4B> extremes(SDL_Surface* s) {
    Color4B hi{0, 0, 0, 0}, lo{255, 255, 255, 255};
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            int sum = p[0] + p[1] + p[2];
            if (sum > hi.r + hi.g + hi.b) hi = {p[0], p[1], p[2], p[3]};
            if (sum < lo.r + lo.g + lo.b) lo = {p[0], p[1], p[2], p[3]};
        }
    return {hi, lo};
}
}  // namespace

class LabelTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
    }
    void TearDown() override {
        Director::getInstance()->setRenderTarget(nullptr);
        target.reset();
        EngineFixture::TearDown();
    }
    // Draws one frame of just this label (white on black unless coloured) and reads it back.
    SDL_Surface* drawAlone(Label* label) {
        if (!target) target = SdlTarget::createOffscreen(640, 960);
        Director::getInstance()->setRenderTarget(target.get());
        auto scene = Scene::create();
        scene->addChild(label);
        runScene(scene);
        step();
        SDL_Surface* px = target->readPixels();
        label->removeFromParent();
        return px;
    }
    std::unique_ptr<SdlTarget> target;
};

TEST_F(LabelTest, BoundingBoxFollowsTheTextAtTheContentScale) {
    auto shortLabel = Label::createWithTTF("1m", kFont, 17);
    auto longLabel = Label::createWithTTF("1234m", kFont, 17);
    ASSERT_TRUE(shortLabel && longLabel);
    EXPECT_EQ(shortLabel->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_LT(shortLabel->getBoundingBox().size.width, longLabel->getBoundingBox().size.width);
    EXPECT_EQ(shortLabel->getContentSize().height, longLabel->getContentSize().height);
    // Rendered at twice the size in points: one texel per pixel of the 640-pixel frame.
    Texture* tex = longLabel->getTexture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getPixelsWide(), 2 * longLabel->getContentSize().width);
    EXPECT_GT(tex->getPixelsHigh(), 17 * 2 * 0.9);
    EXPECT_LT(tex->getPixelsHigh(), 17 * 2 * 1.6);
    // Scaling the node scales the box.
    longLabel->setScale(2);
    EXPECT_FLOAT_EQ(longLabel->getBoundingBox().size.width, 2 * longLabel->getContentSize().width);

    auto empty = Label::createWithTTF("", kFont, 17);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getContentSize().width, 0);
    EXPECT_FALSE(empty->getTexture());
}

TEST_F(LabelTest, InkRectIsWhereTheGlyphsAreDrawnInsideTheLineBox) {
    auto digits = Label::createWithTTF("1234", kFont, 30);
    auto low = Label::createWithTTF("ag", kFont, 30);
    auto high = Label::createWithTTF("aa", kFont, 30);
    const Rect box = digits->getTextRect(), ink = digits->getInkRect();
    EXPECT_GE(ink.getMinX(), box.getMinX());
    EXPECT_LE(ink.getMaxX(), box.getMaxX());
    // The line box holds the font's ascent and descent; digits fill neither.
    EXPECT_GT(ink.getMinY(), box.getMinY() + 1);
    EXPECT_LT(ink.getMaxY(), box.getMaxY() - 1);
    EXPECT_GT(ink.size.height, 15);
    // A descender reaches below the line that "aa" stands on; both share their x-height top.
    EXPECT_LT(low->getInkRect().getMinY(), high->getInkRect().getMinY() - 3);
    EXPECT_NEAR(low->getInkRect().getMaxY(), high->getInkRect().getMaxY(), 1);
    // It follows the text, and there is none for no text.
    digits->setString("1");
    EXPECT_LT(digits->getInkRect().size.width, ink.size.width / 2);
    digits->setString("");
    EXPECT_EQ(digits->getInkRect().size.width, 0);
}

TEST_F(LabelTest, ChangingTheTextRendersAgainAndTheSameTextDoesNot) {
    auto label = Label::createWithTTF("1m", kFont, 17);
    ASSERT_TRUE(label && label->getTexture());
    unsigned version = label->getTexture()->getVersion();
    float width = label->getContentSize().width;
    label->setString("1m");
    EXPECT_EQ(label->getTexture()->getVersion(), version);
    label->setString("1234m");
    EXPECT_NE(label->getTexture()->getVersion(), version);
    EXPECT_GT(label->getContentSize().width, width);
    EXPECT_EQ(label->getString(), "1234m");
    label->setString("");
    EXPECT_EQ(label->getContentSize().width, 0);
    label->setString("1m");
    EXPECT_FLOAT_EQ(label->getContentSize().width, width);
}

TEST_F(LabelTest, DimensionsFixTheBoxAndAlignmentPlacesTheTextInside) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float wantX, wantY;  // where the text's middle should be, as a fraction of the box (y up)
    };
    const Case cases[] = {
        {TextHAlignment::Left, TextVAlignment::Top, 0.1f, 0.8f},
        {TextHAlignment::Center, TextVAlignment::Center, 0.5f, 0.5f},
        {TextHAlignment::Right, TextVAlignment::Bottom, 0.9f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "h " << int(c.h) << " v " << int(c.v));
        auto label = Label::createWithTTF("HH", kFont, 12, {200, 100}, c.h, c.v);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getContentSize(), Size(200, 100));
        label->setAnchorPoint({0, 0});
        label->setPosition(50, 100);
        SDL_Surface* px = drawAlone(label);
        Ink ink = findInk(px);
        SDL_FreeSurface(px);
        ASSERT_TRUE(ink.any());
        // Back to points in the box: pixel x = 2 * (50 + bx), pixel y = 960 - 2 * (100 + by).
        float midX = ((ink.minX + ink.maxX) / 2.0f / 2 - 50) / 200;
        float midY = ((960 - (ink.minY + ink.maxY) / 2.0f) / 2 - 100) / 100;
        EXPECT_NEAR(midX, c.wantX, 0.1f);
        EXPECT_NEAR(midY, c.wantY, 0.15f);
    }
}

TEST_F(LabelTest, DimensionsWidthWrapsLongText) {
    auto one = Label::createWithTTF("best distance so far", kFont, 12);
    auto wrapped = Label::createWithTTF("best distance so far", kFont, 12, {60, 0});
    ASSERT_TRUE(one && wrapped);
    EXPECT_EQ(wrapped->getContentSize().width, 60);
    EXPECT_GT(wrapped->getContentSize().height, 1.5f * one->getContentSize().height);
    auto lines = Label::createWithTTF("a\nb", kFont, 12);
    ASSERT_TRUE(lines);
    EXPECT_GT(lines->getContentSize().height, 1.5f * one->getContentSize().height);
}

TEST_F(LabelTest, TextColourAndNodeColourBothTintTheText) {
    struct Case {
        const char* what;
        Color3B node;
        Color4B text;
        Color4B want;
    };
    const Case cases[] = {
        {"plain", Color3B::white(), {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"node colour", {255, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}},
        {"text colour", Color3B::white(), {0, 0, 255, 255}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto label = Label::createWithTTF("HHH", kFont, 30);
        ASSERT_TRUE(label);
        label->setPosition(160, 240);
        label->setColor(c.node);
        label->setTextColor(c.text);
        SDL_Surface* px = drawAlone(label);
        EXPECT_EQ(extremes(px).first, c.want);  // the solid middle of a stroke
        SDL_FreeSurface(px);
    }
    // Black on white, as the game's labels are.
    auto label = Label::createWithTTF("HHH", kFont, 30);
    label->setColor(Color3B::black());
    label->setPosition(160, 240);
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({255, 255, 255, 255}));
    scene->addChild(label);
    target = SdlTarget::createOffscreen(640, 960);
    Director::getInstance()->setRenderTarget(target.get());
    runScene(scene);
    step();
    SDL_Surface* px = target->readPixels();
    EXPECT_EQ(extremes(px).second, (Color4B{0, 0, 0, 255}));
    SDL_FreeSurface(px);
}

TEST_F(LabelTest, ChangingTheFontSizeRendersAgainThroughTheFontCache) {
    auto label = Label::createWithTTF("1234m", kFont, 17);
    ASSERT_TRUE(label);
    size_t fonts = FontCache::getInstance()->getFontCount();
    auto again = Label::createWithTTF("other", kFont, 17);
    EXPECT_EQ(FontCache::getInstance()->getFontCount(), fonts);  // same file and size: same font
    float width = label->getContentSize().width;
    TTFConfig config = label->getTTFConfig();
    EXPECT_EQ(config.fontFilePath, kFont);
    EXPECT_EQ(config.fontSize, 17);
    config.fontSize = 34;
    ASSERT_TRUE(label->setTTFConfig(config));
    EXPECT_EQ(label->getTTFConfig().fontSize, 34);
    EXPECT_NEAR(label->getContentSize().width, 2 * width, 0.15f * width);
    EXPECT_EQ(FontCache::getInstance()->getFontCount(), fonts + 1);
    // A font that cannot be opened leaves the label as it was.
    EXPECT_FALSE(label->setTTFConfig({"fonts/absent.ttf", 20}));
    EXPECT_EQ(label->getTTFConfig().fontSize, 34);
}

TEST_F(LabelTest, AnyUtf8IsDrawnWithoutCrashing) {
    // Glyphs the font lacks, combining marks, and bytes that are not UTF-8 at all.
    for (const char* text : {"超シュールゲームw「ヌプカ」", "\xe3\x82\xb1\xe3\x82\x99", "\xff\xfe\x80"}) {
        SCOPED_TRACE(text);
        auto label = Label::createWithTTF(text, kFont, 17);
        ASSERT_TRUE(label);
        EXPECT_GT(label->getContentSize().width, 0);
        SDL_FreeSurface(drawAlone(label));
    }
}

TEST_F(LabelTest, MissingFontMakesNoLabelAndTheLogNamesIt) {
    EXPECT_FALSE(Label::createWithTTF("x", "fonts/absent.ttf", 17));
    EXPECT_TRUE(logged("absent.ttf"));
}

TEST_F(LabelTest, TextDrawnFromTheGlyphAtlasLooksAsTheWholeLineAndRendersNothingNew) {
    auto atlas = Label::createWithTTF("0m", kFont, 20);
    ASSERT_TRUE(atlas);
    atlas->setDrawsFromGlyphAtlas(true);
    atlas->setAnchorPoint({0, 0});
    atlas->setPosition(40, 200);
    Texture* sheet = atlas->getTexture();
    ASSERT_TRUE(sheet);
    const unsigned version = sheet->getVersion();
    // Digits are in the atlas from the start; "best" brings new letters, so a new atlas.
    for (const char* text : {"0m", "17m", "123m", "4711m", "98765m", "1010m", "best 42m"}) {
        SCOPED_TRACE(text);
        auto whole = Label::createWithTTF(text, kFont, 20);
        whole->setAnchorPoint({0, 0});
        whole->setPosition(40, 200);
        atlas->setString(text);
        if (std::string(text) != "best 42m") {
            EXPECT_EQ(atlas->getTexture(), sheet);
            EXPECT_EQ(sheet->getVersion(), version);
        }
        // Glyphs sit where the whole line puts them, give or take a pixel (half a point) where
        // the line's shaping kerns by a fraction; the same glyph pictures, so the same ink.
        EXPECT_NEAR(atlas->getContentSize().width, whole->getContentSize().width, 0.5f);
        EXPECT_EQ(atlas->getContentSize().height, whole->getContentSize().height);
        const Rect a = atlas->getInkRect(), w = whole->getInkRect();
        EXPECT_NEAR(a.origin.x, w.origin.x, 0.5f);
        EXPECT_EQ(a.origin.y, w.origin.y);
        EXPECT_NEAR(a.size.width, w.size.width, 0.5f);
        EXPECT_EQ(a.size.height, w.size.height);
        SDL_Surface* pa = drawAlone(atlas.get());
        SDL_Surface* pw = drawAlone(whole.get());
        auto inkSum = [](SDL_Surface* px) {
            long sum = 0;
            for (int y = 0; y < px->h; ++y)
                for (int x = 0; x < px->w; ++x) sum += static_cast<uint8_t*>(px->pixels)[y * px->pitch + x * 4];
            return sum;
        };
        const long inkAtlas = inkSum(pa), inkWhole = inkSum(pw);
        EXPECT_GT(inkWhole, 0);
        EXPECT_NEAR(static_cast<double>(inkAtlas), static_cast<double>(inkWhole), inkWhole * 0.01);
        SDL_FreeSurface(pa);
        SDL_FreeSurface(pw);
    }
    EXPECT_NE(atlas->getTexture(), sheet);
    // Text the atlas cannot draw (two lines) is rendered whole; the atlas comes back after it.
    Texture* letters = atlas->getTexture();
    atlas->setString("1\n2");
    EXPECT_NE(atlas->getTexture(), letters);
    EXPECT_GT(atlas->getContentSize().height, 30);
    atlas->setString("42m");
    EXPECT_EQ(atlas->getTexture(), letters);
}
