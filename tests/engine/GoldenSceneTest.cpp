/*
 * Renders one scene that mixes sprites, nine-slices, labels, a menu and particles into an
 * offscreen target and compares its pixels with a stored reference, then checks how that
 * comparison reports a missing or differing reference. drawScene builds the scene, steps it to a
 * fixed moment and returns a surface that the caller frees. The caches and the director's render
 * target outlive a test, so the fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>

#include "engine/render/SdlTarget.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"
#include "support/Golden.h"

using namespace engine;

class GoldenSceneTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useFixtureFiles();
        // Emptied before the test as well, so that names such as "plain.png" can only come from
        // the sheet drawScene loads.
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    }
    void TearDown() override {
        Director::getInstance()->setRenderTarget(nullptr);
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        EngineFixture::TearDown();
    }

    // Sheet frames (one trimmed, one rotated and trimmed), a straight and a turned nine-slice
    // bar, two labels, a menu with a sprite item and a toggle that was tapped once, and a
    // particle burst 0.2 s into its flight. Fixed steps and a seeded emitter: the same every run.
    SDL_Surface* drawScene() {
        // EXPECT, since gtest's ASSERT macros do not compile in a function that returns a value;
        // after a failed load the drawing goes on.
        EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheets/sheet_v2.plist"));
        auto scene = Scene::create();
        scene->addChild(LayerColor::create({40, 44, 52, 255}), -1);

        auto trimmed = Sprite::createWithSpriteFrameName("trimmed.png");
        trimmed->setScale(4);
        trimmed->setPosition(90, 420);
        scene->addChild(trimmed);
        auto rotated = Sprite::createWithSpriteFrameName("rotated_trimmed.png");
        rotated->setScale(4);
        rotated->setPosition(230, 420);
        scene->addChild(rotated);

        auto bar = Scale9Sprite::create("nine/nine.png", Rect(4, 2, 4, 2));
        bar->setContentSize({240, 16});
        bar->setPosition(160, 350);
        scene->addChild(bar);
        auto turned = Scale9Sprite::create("nine/nine.png", Rect(4, 2, 4, 2));
        turned->setContentSize({200, 12});
        turned->setRotation(-15);
        turned->setPosition(160, 310);
        scene->addChild(turned);

        auto score = Label::createWithTTF("1234m", "fonts/Comfortaa-Regular.ttf", 30);
        score->setPosition(160, 255);
        scene->addChild(score);
        // The fixed box makes the alignment visible: 300 points wide and centred on x = 160, it
        // spans 10 to 310, so the right-aligned text ends near 310 whatever its length.
        auto best = Label::createWithTTF("best 987m", "fonts/Comfortaa-Regular.ttf", 17, {300, 24},
                                         TextHAlignment::Right, TextVAlignment::Center);
        best->setColor({255, 220, 90});
        best->setPosition(160, 225);
        scene->addChild(best);

        auto button = MenuItemSprite::create(Sprite::createWithSpriteFrameName("plain.png"),
                                             Sprite::createWithSpriteFrameName("plain.png"));
        button->setScale(3);
        auto on = MenuItemSprite::create(Sprite::create("nine/nine.png"), nullptr);
        auto off = MenuItemSprite::create(Sprite::createWithSpriteFrameName("rotated.png"), nullptr);
        // Index 0 is `on` and index 1 is `off`, so after the single tap below the picture shows
        // `off`, the rotated frame.
        auto toggle = MenuItemToggle::createWithCallback([](Ref*) {}, on, off);
        toggle->setScale(3);
        auto menu = Menu::create(button, toggle);
        menu->alignItemsHorizontallyWithPadding(30);
        menu->setPosition(160, 170);
        scene->addChild(menu);

        // Denser than the fixture file's burst, so the picture shows the spread.
        ValueMap spray{{"maxParticles", 240},
                       {"duration", 0.15},
                       {"particleLifespan", 0.6},
                       {"particleLifespanVariance", 0.2},
                       {"angle", 90.0},
                       {"angleVariance", 180.0},
                       {"speed", 140.0},
                       {"speedVariance", 40.0},
                       {"gravityy", -250.0},
                       {"startParticleSize", 9.0},
                       {"startParticleSizeVariance", 3.0},
                       {"finishParticleSize", 2.0},
                       {"rotationEnd", 180.0},
                       {"startColorRed", 1.0},
                       {"startColorGreen", 0.75},
                       {"startColorBlue", 0.2},
                       {"startColorAlpha", 1.0},
                       {"startColorVarianceGreen", 0.2},
                       {"finishColorRed", 0.9},
                       {"finishColorGreen", 0.2},
                       {"finishColorBlue", 0.1},
                       {"finishColorAlpha", 0.2},
                       {"blendFuncSource", 770},
                       {"blendFuncDestination", 1},
                       {"textureFileName", "square.png"}};
        auto burst = ParticleSystem::createWithDictionary(spray, std::string(TEST_FIXTURES) + "/particles");
        // Seeded before any frame runs, so the variances yield the same particles each time.
        burst->setRandomSeed(42);
        // At 0.2 s the 0.15 s of emission is over, but the shortest life, 0.6 - 0.2 = 0.4 s, is
        // not, so the burst is still there to be drawn.
        burst->setAutoRemoveOnFinish(true);
        burst->setPosition(160, 80);
        scene->addChild(burst);

        runScene(scene);
        step();
        // The toggle's position is relative to the menu, which itself sits at (160, 170);
        // untransformed, the tap would land elsewhere.
        tap(menu->convertToWorldSpace(toggle->getPosition()));
        EXPECT_EQ(toggle->getSelectedIndex(), 1u);
        step(11);
        // Set for the last step only, so the target receives just this one frame; 640 x 960 is two
        // pixels per point.
        auto target = SdlTarget::createOffscreen(640, 960);
        Director::getInstance()->setRenderTarget(target.get());
        step();
        // The director holds a raw pointer and the target dies when this function returns, so it
        // is unset first. The pixels are read from the target itself.
        Director::getInstance()->setRenderTarget(nullptr);
        return target->readPixels();
    }
};

TEST_F(GoldenSceneTest, ScenePiecesDrawAsTheReferenceShows) {
    SDL_Surface* frame = drawScene();
    ASSERT_NE(frame, nullptr);
    // EXPECT rather than ASSERT, so a mismatch still reaches the free below.
    EXPECT_TRUE(matchesGolden(frame, "scene_pieces", 8, 40));
    SDL_FreeSurface(frame);
}

TEST_F(GoldenSceneTest, MismatchesAndMissingReferencesFailAndSayWhatToDo) {
    // With the variable set, references are written instead of checked, so the blank surface would
    // replace the real picture and the expected failures would not come.
    if (std::getenv("UPDATE_GOLDEN")) GTEST_SKIP() << "writing references";
    SDL_Surface* blank = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(blank, nullptr);
    auto missing = matchesGolden(blank, "no_such_reference");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("UPDATE_GOLDEN=1"), std::string::npos);

    // The blank has the size of the real frame, so it is the pixels that differ. The failure must
    // name the saved picture, so that it can be looked at beside the reference.
    auto differs = matchesGolden(blank, "scene_pieces");
    EXPECT_FALSE(differs);
    std::string actual = (std::filesystem::temp_directory_path() / "scene_pieces.actual.png").string();
    EXPECT_NE(std::string(differs.message()).find(actual), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(actual));
    SDL_FreeSurface(blank);
}
