/*
 * Checks how sprite sheets are loaded, drawn, replaced and removed. Loading a sheet puts its
 * frames in one process-wide cache and its image in another, and the fixture empties both around
 * each test so that nothing carries over. One test draws frames to an offscreen target and
 * compares pixels; the others look at cache contents and log lines.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/render/SdlTarget.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"
#include "support/Pixels.h"

using namespace engine;

class SpriteSheetTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
    }
    // Undoes the set-up in reverse: the caches are emptied while the base fixture is still up. The
    // search paths are reset because one test here changes them.
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::getInstance()->setSearchPaths({});
        EngineFixture::TearDown();
    }
    SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }
};

// Every frame of both sheets shows one 24x16 picture, packed as it is, trimmed, rotated and
// both. Drawn at 2 pixels per point with content scale 2, one texel is one pixel: the frame's
// pixels must equal those of the untrimmed, upright picture drawn from its own file.
TEST_F(SpriteSheetTest, FramesDrawWhereTheUntrimmedUprightPictureWould) {
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v2.plist"));
    auto target = SdlTarget::createOffscreen(640, 960);
    ASSERT_TRUE(target);
    // The director gets a plain pointer while this test keeps ownership, so it is cleared at the
    // end, before target is destroyed.
    Director::getInstance()->setRenderTarget(target.get());
    auto scene = Scene::create();
    runScene(scene);
    auto ref = Sprite::create("sheets/frame_ref.png");
    ASSERT_TRUE(ref);
    // With the anchor in the lower left corner, the position is the corner from which the pixel
    // rows below are worked out.
    ref->setAnchorPoint({0, 0});
    ref->setPosition(10, 10);
    scene->addChild(ref);

    struct Case {
        const char* sheet;
        const char* frame;
    };
    const Case cases[] = {
        {"sheets/sheet_v2.plist", "plain.png"},
        {"sheets/sheet_v2.plist", "trimmed.png"},
        {"sheets/sheet_v2.plist", "rotated.png"},
        {"sheets/sheet_v2.plist", "rotated_trimmed.png"},
        {"sheets/sheet_v3.plist", "plain.png"},
        {"sheets/sheet_v3.plist", "trimmed.png"},
        {"sheets/sheet_v3.plist", "rotated.png"},
        {"sheets/sheet_v3.plist", "rotated_trimmed.png"},
        {"sheets/sheet_v3.plist", "alias_of_trimmed.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.frame);
        // Both sheets use the same frame names, so the cache is emptied to make sure the frame
        // comes from this case's sheet.
        frames()->removeAllSpriteFrames();
        ASSERT_TRUE(frames()->addSpriteFramesWithFile(c.sheet));
        auto s = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getContentSize(), Size(12, 8));  // the untrimmed size, in points
        s->setAnchorPoint({0, 0});
        s->setPosition(10, 40);
        scene->addChild(s);
        step();
        SDL_Surface* px = target->readPixels();
        ASSERT_NE(px, nullptr);
        // Points (10, 10) and (10, 40) with y up are pixel rows from 960 - 2 * (y + 8).
        int refTop = 960 - 2 * (10 + 8), frameTop = 960 - 2 * (40 + 8);
        // The tops work out as 960 - 36 = 924 for the reference and 960 - 96 = 864 for the frame;
        // the left edge is 2 * 10 = 20 for both.
        int differing = 0, coloured = 0;
        // Covers the 24x16 picture and a margin of 2 pixels on each side, so a frame that is
        // shifted or too large is noticed too. The compared rows, 862 to 881 and 922 to 941, do
        // not overlap.
        for (int y = -2; y < 18; ++y)
            for (int x = -2; x < 26; ++x) {
                Color4B want = pixelAt(px, 20 + x, refTop + y), got = pixelAt(px, 20 + x, frameTop + y);
                if (!(want == got)) ++differing;
                if (got.r || got.g || got.b) ++coloured;
            }
        EXPECT_EQ(differing, 0);
        // Guards against two blank areas, which would also count no difference. The picture has 96
        // coloured pixels out of 24 * 16 = 384; the trimmed rest must stay black.
        EXPECT_EQ(coloured, 12 * 8);
        SDL_FreeSurface(px);
        // Otherwise the next case would be drawn at the same place over this one.
        s->removeFromParent();
    }
    Director::getInstance()->setRenderTarget(nullptr);
}

TEST_F(SpriteSheetTest, MissingFrameNameMakesNoSpriteAndTheLogNamesIt) {
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v2.plist"));
    EXPECT_FALSE(Sprite::createWithSpriteFrameName("no_such_frame.png"));
    EXPECT_TRUE(logged("no_such_frame.png"));
}

TEST_F(SpriteSheetTest, RemovingASheetDropsOnlyTheFramesItStillOwns) {
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v2.plist"));
    SpriteFrame* fromV2 = frames()->getSpriteFrameByName("plain.png");
    ASSERT_TRUE(fromV2);
    // The second sheet has the same names: they now belong to it.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v3.plist"));
    // The old pointer is only compared, not followed, since the second sheet has replaced the
    // entry it came from.
    EXPECT_NE(frames()->getSpriteFrameByName("plain.png"), fromV2);
    // Removal has to go by the sheet that owns a frame now. Going by the names in the list would
    // take away the second sheet's "plain.png" as well.
    frames()->removeSpriteFramesFromFile("sheets/sheet_v2.plist");
    EXPECT_TRUE(frames()->getSpriteFrameByName("plain.png"));
    EXPECT_TRUE(frames()->getSpriteFrameByName("alias_of_trimmed.png"));
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("sheets/sheet_v2.plist"));
    frames()->removeSpriteFramesFromFile("sheets/sheet_v3.plist");
    // An empty list also shows that no frame of the first sheet was left behind without an owner.
    EXPECT_TRUE(frames()->getFrameNames().empty());
}

TEST_F(SpriteSheetTest, SheetImageComesFromTheTextureCacheBesideTheList) {
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v2.plist"));
    // "packed.png" is found beside the list, not at the root.
    Texture* packed = TextureCache::getInstance()->getTextureForKey("sheets/packed.png");
    ASSERT_TRUE(packed);
    EXPECT_EQ(frames()->getSpriteFrameByName("plain.png")->getTexture(), packed);
    // Without a textureFileName the list's own name with .png is used.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheets/sheet_v3.plist"));
    EXPECT_EQ(frames()->getSpriteFrameByName("plain.png")->getTexture(),
              TextureCache::getInstance()->getTextureForKey("sheets/sheet_v3.png"));
    // Frames of the second sheet are in use by now; the first sheet's image is dropped by its own
    // key.
    TextureCache::getInstance()->removeTextureForKey("sheets/packed.png");
    EXPECT_FALSE(TextureCache::getInstance()->getTextureForKey("sheets/packed.png"));
}

TEST_F(SpriteSheetTest, GameSheetsLoadThroughSearchPathsAndTheirTextureIsRemovedByName) {
    FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
    FileUtils::getInstance()->setSearchPaths({"particle", "images", "data", "fonts", "sounds"});
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("title_gameimage.plist"));
    EXPECT_TRUE(Sprite::createWithSpriteFrameName("title_back.png"));
    // The list is found through the search paths, but the texture's key is built from the name as
    // it was asked for, without the folder it was found in.
    EXPECT_TRUE(TextureCache::getInstance()->getTextureForKey("title_gameimage.png"));
    frames()->removeSpriteFramesFromFile("title_gameimage.plist");
    TextureCache::getInstance()->removeTextureForKey("title_gameimage.png");
    EXPECT_FALSE(frames()->getSpriteFrameByName("title_back.png"));
    // A count of zero shows that the image was not also kept under a second key, such as its full
    // path.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);

    // A folder given in the name stays part of the texture's key.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("loading/main_gameimage_loading.plist"));
    EXPECT_TRUE(TextureCache::getInstance()->getTextureForKey("loading/main_gameimage_loading.png"));
}

TEST_F(SpriteSheetTest, BrokenSheetsAddNothingAndTheLogSaysWhy) {
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("sheets/sheet_bad_frame.plist"));
    EXPECT_TRUE(logged("broken.png"));
    EXPECT_TRUE(logged("sheet_bad_frame.plist"));
    // Loading is all or nothing: one bad frame keeps out the good one in the same list.
    EXPECT_FALSE(frames()->getSpriteFrameByName("good.png"));

    EXPECT_FALSE(frames()->addSpriteFramesWithFile("sheets/sheet_missing_image.plist"));
    EXPECT_TRUE(logged("not_there.png"));
    EXPECT_FALSE(frames()->getSpriteFrameByName("lonely.png"));

    EXPECT_FALSE(frames()->addSpriteFramesWithFile("sheets/absent.plist"));
    EXPECT_TRUE(logged("absent.plist"));

    // Drops the lines of the sheets above, so that the count below is about this sheet alone.
    logLines.clear();
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("sheets/sheet_huge_format.plist"));
    EXPECT_FALSE(frames()->getSpriteFrameByName("plain.png"));
    ASSERT_EQ(logLines.size(), 1u);
    // 1e+20 does not fit in an int, and converting such a value is undefined in C++, so the range
    // has to be checked on the number as read. The message shows that number unchanged.
    EXPECT_EQ(logLines[0],
              "SpriteFrameCache: \"sheets/sheet_huge_format.plist\": \"format\" is 1e+20, outside 1 to 3; "
              "the sheet is not loaded");
}
