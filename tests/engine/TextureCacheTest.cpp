/*
 * Checks the three ways an image gets its pixels: at once, deferred until asked for, or decoded
 * ahead by a worker. The cache is a process-wide singleton, emptied before and after each test,
 * and deferred images know their size before any pixels exist. Failures are checked through null
 * results and the log.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
    // The short name and the full path must lead to one entry, hence the same texture and a count
    // of 1.
    EXPECT_EQ(cache()->addImage(FileUtils::getInstance()->fullPathForFilename("sheets/packed.png")), byName);
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(byName->getPixelsWide(), 64);
    // The argument is the content scale: 64 pixels at 2 pixels per point are 32 points.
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
        // The deferred way must refuse such a file at once too, not only when its pixels are
        // wanted.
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
    // Returns true when it had a waiting image to decode, and false once none is left, as checked
    // at the end.
    EXPECT_TRUE(cache()->decodeNextDeferred());
    EXPECT_TRUE(sheet->isDecoded());
    ASSERT_NE(sheet->getSurface(), nullptr);
    EXPECT_EQ(sheet->getSurface()->w, 64);
    EXPECT_FALSE(cache()->decodeNextDeferred()) << "nothing left waiting";
}

TEST_F(TextureCacheTest, AnImageDecodedInTheBackgroundHasThePixelsOfOneDecodedAtOnce) {
    EXPECT_FALSE(cache()->decodeInBackground("sheets/sheet_v3.png")) << "not loaded";
    auto sheet = cache()->addImageDeferred("sheets/sheet_v3.png");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(cache()->decodeInBackground("sheets/sheet_v3.png"));
    // Holds however fast the worker is: the texture counts as decoded only after getSurface() has
    // collected the result.
    EXPECT_FALSE(sheet->isDecoded());
    auto direct = Texture::createWithImageFile(sheet->getPath());
    ASSERT_TRUE(direct);
    SDL_Surface* a = sheet->getSurface();
    SDL_Surface* b = direct->getSurface();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(sheet->isDecoded());
    ASSERT_EQ(a->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    ASSERT_EQ(a->h, b->h);
    ASSERT_EQ(a->pitch, b->pitch);
    // The pitch is the number of bytes in a row, so with equal pitch and height this compares
    // every row in full.
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h), 0);
    EXPECT_FALSE(cache()->decodeInBackground("sheets/sheet_v3.png")) << "already decoded";

    // Dropped while its worker may still be decoding.
    cache()->addImageDeferred("sheets/packed.png");
    EXPECT_TRUE(cache()->decodeInBackground("sheets/packed.png"));
    // Must cope with a worker still busy on a texture that the cache lets go.
    cache()->removeAllTextures();
}

TEST_F(TextureCacheTest, AnImageTheWorkerCannotDecodeIsLoggedAndDecodedAgainWhenDrawn) {
    // A PNG whose header is whole and whose pixels are cut off.
    std::ifstream in(FileUtils::getInstance()->fullPathForFilename("sheets/sheet_v3.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must be longer than the 60 bytes kept below, or nothing would be cut off.
    ASSERT_GT(bytes.size(), 60u);
    const char* dir = std::getenv("TEST_TMPDIR");
    const std::string path =
        (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "cut-off.png").string();
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, so 60 bytes keep the size
    // but not the whole picture.
    std::ofstream(path, std::ios::binary).write(bytes.data(), 60);

    auto cut = Texture::createWithImageFileDeferred(path);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->getPixelsWide(), 64);
    cut->decodeInBackground();
    // The worker's failure shows up here: getSurface() logs it, decodes once more itself, fails
    // again and returns null.
    EXPECT_EQ(cut->getSurface(), nullptr);
    EXPECT_TRUE(logged("could not be decoded ahead; decoding it now"));
    EXPECT_TRUE(logged("cannot read image")) << "decoded again on the drawing thread";
    EXPECT_FALSE(cut->decode());
    std::filesystem::remove(path);
}
