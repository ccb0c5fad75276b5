#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/resources/TextureCache.h"
#include "support/EngineFixture.h"

using namespace engine;

class TextureCacheTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
        cache()->removeAllTextures();
    }
    void TearDown() override {
        cache()->removeAllTextures();
        EngineFixture::TearDown();
    }
    static TextureCache* cache() { return TextureCache::getInstance(); }
};

TEST_F(TextureCacheTest, FindsAnImageByNameOnceAndNamesWhatItCannotLoad) {
    auto byName = cache()->addImage("sheets/packed.png");
    ASSERT_TRUE(byName);
    EXPECT_EQ(cache()->addImage(FileUtils::getInstance()->fullPathForFilename("sheets/packed.png")), byName);
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(byName->getPixelsWide(), 64);
    EXPECT_EQ(byName->getContentSize(2), Size(32, 24));

    struct Case {
        const char* name;
        const char* logged;
    };
    const Case unloadable[] = {
        {"sheets/none.png", "cannot find image file \"sheets/none.png\""},
        {"levels.csv", "cannot read image"},  // there, but no image
    };
    for (const Case& c : unloadable) {
        SCOPED_TRACE(c.name);
        for (bool deferred : {false, true}) {
            logLines.clear();
            EXPECT_FALSE(deferred ? cache()->addImageDeferred(c.name) : cache()->addImage(c.name));
            EXPECT_TRUE(logged(c.logged));
        }
    }
    EXPECT_EQ(cache()->getTextureCount(), 1u);
}

TEST_F(TextureCacheTest, ADeferredImageHasItsSizeAtOnceAndItsPixelsWhenDecoded) {
    auto sheet = cache()->addImageDeferred("sheets/sheet_v3.png");
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isDecoded());
    EXPECT_EQ(sheet->getContentSize(2), Size(32, 24));
    EXPECT_TRUE(cache()->decodeNextDeferred());
    EXPECT_TRUE(sheet->isDecoded());
    ASSERT_NE(sheet->getSurface(), nullptr);
    EXPECT_EQ(sheet->getSurface()->w, 64);
    EXPECT_FALSE(cache()->decodeNextDeferred()) << "nothing left waiting";
}
