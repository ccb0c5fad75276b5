/*
 * Checks that the switches for effects and for music stop, hold back and resume playback, and that
 * both outlive a restart. A working audio engine runs underneath, and an observer writes its calls
 * into `calls`, so a test can see what got through the sound manager. The manager, the engine and
 * the settings store are singletons: SetUp drops all three for a fresh start, and restart() drops
 * them in mid-test but keeps the folder, as a new launch would.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace fs = std::filesystem;
using engine::AudioEngine;
using engine::SettingsStore;

namespace {
using Calls = std::vector<std::pair<std::string, std::string>>;

// A fresh sound manager over a fresh audio engine (dummy driver) and an empty settings folder.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = engine::FileUtils::getInstance();
        savedWritable = fu->getWritablePath();
        // The process id and the test's name keep test processes that run side by side out of each
        // other's settings.
        dir = fs::temp_directory_path() / ("sound-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fu->setWritablePath(dir.string());
        fu->setResourceRoot(TEST_RESOURCES);
        fu->setSearchPaths({"sounds"});
        engine::setLogQuiet(true);
        // Dropped after the writable path has changed, so that the next store works in the new
        // folder.
        SettingsStore::resetInstance();
        AudioEngine::shutdown();
        SoundManager::destroyInstance();
        watch();
    }
    void TearDown() override {
        SoundManager::destroyInstance();
        AudioEngine::shutdown();
        SettingsStore::resetInstance();
        fu->setSearchPaths({});
        fu->setWritablePath(savedWritable);
        fs::remove_all(dir);
    }
    void watch() {
        AudioEngine::getInstance()->setObserver(
            [this](const std::string& call, const std::string& file) { calls.emplace_back(call, file); });
    }
    // What the game sees after being killed and started again.
    SoundManager* restart() {
        SoundManager::destroyInstance();
        SettingsStore::resetInstance();
        AudioEngine::shutdown();
        // The observer was set on the engine just shut down, so the new one needs it again.
        // `calls` is not cleared and keeps its earlier entries.
        watch();
        return SoundManager::getInstance();
    }
    SoundManager* sm() { return SoundManager::getInstance(); }

    engine::FileUtils* fu = nullptr;
    std::string savedWritable;
    fs::path dir;
    Calls calls;
};

TEST_F(SoundManagerTest, FreshInstallPlaysBoth) {
    EXPECT_TRUE(sm()->isSoundEnable());
    EXPECT_TRUE(sm()->isBackgroundMusicEnable());
    EXPECT_NE(sm()->playSound("SE_Jump.mp3", false, 1, 0, 1), 0u);
    sm()->playBackgroundMusic("BGM_InGame.mp3", true);
    EXPECT_EQ(calls, (Calls{{"playEffect", "SE_Jump.mp3"}, {"playBackgroundMusic", "BGM_InGame.mp3"}}));
}

TEST_F(SoundManagerTest, EffectsSwitchedOffStopAtOnceStayOffAndSurviveARestart) {
    const unsigned loop = sm()->playSound("SE_Miss.mp3", true, 1, 0, 1);
    ASSERT_TRUE(AudioEngine::getInstance()->isEffectPlaying(loop));
    sm()->setSoundEnable(false);
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(loop));
    calls.clear();
    // An id of 0 means that nothing was played.
    EXPECT_EQ(sm()->playSound("SE_Jump.mp3", false, 1, 0, 1), 0u);
    sm()->resumeAllSound();
    sm()->stopSound("SE_Miss.mp3");
    // With effects off, none of the three calls above gets as far as the engine.
    EXPECT_TRUE(calls.empty());

    // Killed right after the switch, without anything else flushing the store.
    EXPECT_FALSE(restart()->isSoundEnable());
    EXPECT_TRUE(sm()->isBackgroundMusicEnable());
    // The stored flag is the reverse of the switch: true means that effects are off.
    EXPECT_TRUE(SettingsStore::getInstance()->getBoolForKey("sound_state"));
}

TEST_F(SoundManagerTest, MusicSwitchPausesResumesAndGatesNewMusic) {
    // Switching on before any music started plays nothing: the title starts its own.
    EXPECT_FALSE(sm()->setBackgroundMusicEnable(true));
    sm()->playBackgroundMusic("BGM_Title.mp3", true);
    calls.clear();
    EXPECT_FALSE(sm()->setBackgroundMusicEnable(false));
    sm()->playBackgroundMusic("BGM_InGame.mp3", true);
    sm()->resumeBackgroundMusic();
    // Switching off pauses once; neither the new track nor the resume gets through after that.
    EXPECT_EQ(calls, (Calls{{"pauseBackgroundMusic", ""}}));
    EXPECT_FALSE(restart()->isBackgroundMusicEnable());
    calls.clear();
    EXPECT_FALSE(sm()->setBackgroundMusicEnable(true)) << "a restarted engine has no track playing";
    sm()->playBackgroundMusic("BGM_Title.mp3", true);
    sm()->pauseBackgroundMusic();
    // True comes back only here, where a paused track is there to resume. The earlier calls
    // resumed nothing and gave false.
    EXPECT_TRUE(sm()->setBackgroundMusicEnable(true));
    EXPECT_EQ(calls.back(), (std::pair<std::string, std::string>{"resumeBackgroundMusic", ""}));
}

TEST_F(SoundManagerTest, BackgroundAndForegroundWithMusicOffResumeOnlyEffects) {
    sm()->setBackgroundMusicEnable(false);
    calls.clear();
    sm()->pauseAll();
    sm()->resumeAll();
    // Music is paused even though it is switched off, but resumeAll leaves it alone, so no
    // resumeBackgroundMusic appears.
    EXPECT_EQ(calls, (Calls{{"pauseBackgroundMusic", ""}, {"pauseAllEffects", ""}, {"resumeAllEffects", ""}}));
}

TEST_F(SoundManagerTest, StoppingByNameStopsOnlyTheLatestPlayingOfThatFile) {
    // Both sounds loop, so neither ends by itself before it is asked about.
    const unsigned first = sm()->playSound("SE_Miss.mp3", true, 1, 0, 1);
    const unsigned second = sm()->playSound("SE_Miss.mp3", true, 1, 0, 1);
    ASSERT_NE(first, second);
    // The name leads to the later sound only; the first can be reached by its id, as the end of
    // the test does.
    sm()->stopSound("SE_Miss.mp3");
    EXPECT_TRUE(AudioEngine::getInstance()->isEffectPlaying(first));
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(second));
    // The record is gone: a second stop by name stops nothing more.
    sm()->stopSound("SE_Miss.mp3");
    EXPECT_TRUE(AudioEngine::getInstance()->isEffectPlaying(first));
    sm()->stopSound(first);
    EXPECT_FALSE(AudioEngine::getInstance()->isEffectPlaying(first));
}

}  // namespace
