/*
 * Loads the game's pictures, sprite sheets, particles, font and sounds through the same search
 * paths as the game, and checks that each one can be used and that certain pictures have the size
 * the layout needs. The sheets go into a sprite frame cache shared by the whole process, and
 * sprites are then made from it by frame name, so a sheet has to be loaded before its frames are
 * asked for. The fixture sets the paths after the engine is up and empties the cache after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/GameApp.h"
#include "engine/audio/AudioEngine.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "support/EngineFixture.h"

using namespace engine;

// Every file and frame name the game loads must exist under that name: a misspelt or missing
// one fails here, not on a player's phone.
class ResourcesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    }
    void TearDown() override {
        // The cache outlives a test. Frames left in it would let a later test find a name whose
        // sheet it had failed to load.
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        EngineFixture::TearDown();
    }
};

TEST_F(ResourcesTest, EverySheetLoadsAndEveryFrameTheGameUsesMakesASprite) {
    struct Sheet {
        const char* plist;
        std::vector<const char*> frames;
    };
    const Sheet sheets[] = {
        {"main_gameimage.plist",
         {"main_frame_score.png", "main_frame_pause.png", "main_taptostart.png", "main_back.png", "game_player_1.png",
          "game_player_2.png"}},
        {"title_gameimage.plist",
         {"title_back.png", "title_title.png", "title_btn_start.png", "title_btn_worldranking.png",
          "title_btn_mirelo.png", "title_icon_speaker_on.png", "title_icon_speaker_off.png", "title_icon_help.png",
          "title_icon_twitter.png", "title_new.png", "title_badge.png"}},
        {"help_gameimage.plist", {"help_help.png", "help_back.png"}},
        {"ending_gameimage_new.plist",
         {"new/ending_back.png", "new/ending_detailback.png", "new/ending_btn_title.png", "new/ending_btn_retry.png",
          "new/ending_btn_twitter.png", "new/ending_newrecord.png"}},
        {"loading/main_gameimage_loading.plist",
         {"main_pause.png", "main_btn_backgame.png", "main_btn_backtitle.png", "main_btn_mirelo.png"}},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.plist);
        // Stops the test if the sheet cannot be loaded, since each of its frames would then fail
        // as well and bury the cause.
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet.plist));
        for (const char* name : sheet.frames) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(Sprite::createWithSpriteFrameName(name));
        }
    }
}

TEST_F(ResourcesTest, SizesTheGameLayoutReliesOn) {
    // All four sheets stay loaded together, so the table below can mix their frames. The results
    // are not looked at here: a sheet that failed to load shows up as a null sprite further down.
    for (const char* sheet :
         {"main_gameimage.plist", "title_gameimage.plist", "help_gameimage.plist", "ending_gameimage_new.plist"})
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    struct Case {
        const char* frame;
        float w, h;
    } cases[] = {
        {"game_player_1.png", 48, 128},  // the collision circles sit 14 above the bottom, 10 below the top
        {"game_player_2.png", 48, 128},
        {"title_back.png", 320, 480},  // full-screen pictures are stretched from the design canvas
        {"help_back.png", 320, 480},
        {"new/ending_back.png", 320, 480},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.frame);
        auto s = Sprite::createWithSpriteFrameName(c.frame);
        // Ends the test on a missing frame, because the next lines read the sprite's size through
        // this pointer.
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->getContentSize().width, c.w);
        EXPECT_FLOAT_EQ(s->getContentSize().height, c.h);
    }
    // The backdrop tile repeats across the 320-wide window and must cover tall phones.
    auto back = Sprite::createWithSpriteFrameName("main_back.png");
    EXPECT_FLOAT_EQ(back->getContentSize().width, 320);
    // The width has to be exact because the tiles are laid side by side, while the height is only
    // a lower bound: a taller picture passes.
    EXPECT_GE(back->getContentSize().height, 693);
}

TEST_F(ResourcesTest, ImagesParticlesFontAndSoundsLoad) {
    // These pictures are files of their own, so they are created by file name and need no sheet in
    // the cache.
    for (const char* image :
         {"main_line_center.png", "main_line_outline_1.png", "main_line_outline_2.png", "title_btn_moreapps.png"}) {
        SCOPED_TRACE(image);
        EXPECT_TRUE(Sprite::create(image));
    }
    for (const char* particles : {"particle_explosion.plist", "ending_particle.plist"}) {
        SCOPED_TRACE(particles);
        EXPECT_TRUE(ParticleSystem::create(particles));
    }
    auto label = Label::createWithTTF("123m", "fonts/Mirelo_Basic.ttf", 20);
    ASSERT_TRUE(label);
    // A label can exist and still have no glyphs to show; a width above 0 means the font supplied
    // some for this text.
    EXPECT_GT(label->getContentSize().width, 0);
    AudioEngine* audio = AudioEngine::getInstance();
    // Without a device the checks below would say nothing about the sound files, so the test stops
    // here.
    ASSERT_TRUE(audio->hasDevice());  // the tests run on SDL's dummy audio driver
    for (const char* effect : {"SE_Enter.mp3", "SE_Jump.mp3", "SE_Miss.mp3"}) {
        SCOPED_TRACE(effect);
        EXPECT_NE(audio->playEffect(effect), 0u);  // 0 means it could not be decoded
    }
    for (const char* music : {"BGM_Title.mp3", "BGM_InGame.mp3", "BGM_Result.mp3"}) {
        SCOPED_TRACE(music);
        audio->playBackgroundMusic(music, true);
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        // Stopped before the next track starts, so that music still running from this one cannot
        // pass for it.
        audio->stopBackgroundMusic();
    }
    // This comes last because the loops above use the engine through the pointer taken earlier.
    AudioEngine::shutdown();
}
