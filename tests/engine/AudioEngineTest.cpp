/*
 * Plays music and effects through the audio engine and compares its answers with what SDL_mixer
 * reports about channels, pauses and volumes. Each test shuts the shared engine down, takes a new
 * instance and records its calls through an observer. Log lines are counted as well, because a
 * lasting condition such as a full mix or no device may be reported only once. The tests need
 * SDL's dummy driver, except the one that takes the device away on purpose.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/FixtureFiles.h"

using engine::AudioEngine;

namespace {
using Calls = std::vector<std::pair<std::string, std::string>>;

// A fresh audio engine on the dummy driver, fixtures as resources, every call recorded.
class AudioEngineTest : public FixtureFilesTest {
protected:
    void SetUp() override {
        FixtureFilesTest::SetUp();
        // Shutting down first makes getInstance build a new engine, so the observer has to be set
        // again on each one.
        AudioEngine::shutdown();
        audio = AudioEngine::getInstance();
        audio->setObserver(
            [this](const std::string& call, const std::string& file) { calls.emplace_back(call, file); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so the engine is ended while the fixture
        // still exists.
        AudioEngine::shutdown();
        FixtureFilesTest::TearDown();
    }
    // The one channel that is sounding, or -1.
    static int soundingChannel() {
        int found = -1;
        // Asked with -1, Mix_AllocateChannels changes nothing and returns the present number of
        // channels.
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
            if (Mix_Playing(ch)) {
                // Several sounding channels give -2, so a caller that asserts a channel of at
                // least 0 fails on none and on many alike.
                if (found >= 0) return -2;
                found = ch;
            }
        return found;
    }
    AudioEngine* audio = nullptr;
    Calls calls;
};

TEST_F(AudioEngineTest, MusicCountsAsPlayingFromStartToStop) {
    ASSERT_TRUE(audio->hasDevice()) << "tests run with SDL_AUDIODRIVER=dummy";
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->preloadBackgroundMusic("tune.mp3");
    audio->playBackgroundMusic("tune.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    // A paused track still counts as playing; only SDL_mixer's own flag tells the two states
    // apart.
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(Mix_PausedMusic());
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(Mix_PausedMusic());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("tune.mp3", true);  // the stopped track is still loaded
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(logLines.empty());
    // The observer gets the calls in order, with an empty file name for those that take none.
    EXPECT_EQ(calls, (Calls{{"preloadBackgroundMusic", "tune.mp3"},
                            {"playBackgroundMusic", "tune.mp3"},
                            {"pauseBackgroundMusic", ""},
                            {"resumeBackgroundMusic", ""},
                            {"stopBackgroundMusic", ""},
                            {"playBackgroundMusic", "tune.mp3"}}));
}

TEST_F(AudioEngineTest, MusicWithoutLoopEndsByItself) {
    audio->playBackgroundMusic("tune.mp3", false);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The track runs in real time, so the test has to poll. The deadline turns a track that never
    // ends into a failure instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio->isBackgroundMusicPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, AStaleIdNeverStopsTheSoundThatTookItsChannel) {
    // Looped, so that the sound cannot end by itself between the checks.
    unsigned first = audio->playEffect("beep.wav", true, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(first, 0u);
    int channel = soundingChannel();
    ASSERT_GE(channel, 0);
    audio->stopEffect(first);
    EXPECT_FALSE(audio->isEffectPlaying(first));

    unsigned second = audio->playEffect("beep.wav", true, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(second, 0u);
    // The channel is reused but the id is not. That is what lets the engine ignore the old id
    // below instead of silencing the new sound.
    EXPECT_NE(second, first);
    EXPECT_EQ(soundingChannel(), channel);  // SDL_mixer hands out the same channel again
    audio->stopEffect(first);
    EXPECT_TRUE(audio->isEffectPlaying(second));
    EXPECT_TRUE(Mix_Playing(channel));
    audio->stopEffect(second);
    EXPECT_FALSE(Mix_Playing(channel));
}

TEST_F(AudioEngineTest, ManyEffectsAtOnceGetDistinctIdsUntilTheMixIsFull) {
    std::set<unsigned> ids;
    int refused = 0;
    // The mix holds 64 sounds and looping keeps each channel taken, so the last 6 of 70 starts
    // return id 0.
    for (int i = 0; i < 70; ++i) {
        unsigned id = audio->playEffect("tune.mp3", true);
        if (id == 0)
            ++refused;
        else
            ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 64u);
    EXPECT_EQ(refused, 6);
    EXPECT_EQ(logLines.size(), 1u) << "one line for a spell of refusals, not one a tap";
    for (unsigned id : ids) EXPECT_TRUE(audio->isEffectPlaying(id));

    audio->pauseAllEffects();
    // Given -1, Mix_Paused and Mix_Playing return a count over all channels.
    EXPECT_EQ(Mix_Paused(-1), 64);
    EXPECT_TRUE(audio->isEffectPlaying(*ids.begin()));  // paused still counts
    audio->resumeAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 0);
    audio->stopAllEffects();
    for (unsigned id : ids) EXPECT_FALSE(audio->isEffectPlaying(id));
    EXPECT_EQ(Mix_Playing(-1), 0);
    // Room again: a later full mix is told of once more.
    for (int i = 0; i < 65; ++i) audio->playEffect("tune.mp3", true);
    // 65 starts fill the 64 freed channels and have one refused. Stopping the effects ended the
    // first spell of refusals, so this one is logged anew.
    EXPECT_EQ(logLines.size(), 2u);
}

TEST_F(AudioEngineTest, GainScalesTheEffectsVolume) {
    audio->setEffectsVolume(0.5f);
    unsigned id = audio->playEffect("beep.wav", true, 2.0f, -1.0f, 0.5f);
    ASSERT_NE(id, 0u);
    int channel = soundingChannel();
    ASSERT_GE(channel, 0);
    // SDL_mixer's full volume is 128. The effects volume of 0.5 and the gain of 0.5, the last
    // argument of playEffect, make 128 * 0.5 * 0.5 = 32.
    EXPECT_EQ(Mix_Volume(channel, -1), 32);
    audio->setEffectsVolume(3.0f);  // clamped
    EXPECT_EQ(audio->getEffectsVolume(), 1.0f);
    // The new volume reaches a sound already playing: 128 * 1.0 * 0.5 = 64, the gain being kept.
    EXPECT_EQ(Mix_Volume(channel, -1), 64);

    audio->setBackgroundMusicVolume(0.25f);
    // 128 * 0.25 = 32; the negative volume below is clamped to 0.
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    audio->setBackgroundMusicVolume(-1.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
}

TEST_F(AudioEngineTest, MissingFilesAreLoggedAndPlayNothing) {
    // Id 0 stands for no sound.
    EXPECT_EQ(audio->playEffect("no_such.wav"), 0u);
    audio->playBackgroundMusic("no_such.mp3", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_NE(logLines[0].find("no_such.wav"), std::string::npos);
    EXPECT_NE(logLines[1].find("no_such.mp3"), std::string::npos);
}

TEST_F(AudioEngineTest, WithoutADeviceItRunsSilentlyAndStillHandsOutIds) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because setenv may invalidate the string that getenv returned.
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The driver name has to be in place before the new engine is made, since the running one
    // already has its device.
    AudioEngine::shutdown();
    audio = AudioEngine::getInstance();
    audio->setObserver([this](const std::string& call, const std::string& file) { calls.emplace_back(call, file); });
    calls.clear();

    unsigned a = audio->playEffect("beep.wav"), b = audio->playEffect("beep.wav");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    audio->stopEffect(a);
    audio->playBackgroundMusic("tune.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->hasDevice());
    // Two effects started, one stopped, the music started and stopped: the observer is told of
    // calls even when nothing can sound.
    EXPECT_EQ(calls.size(), 5u);
    ASSERT_EQ(logLines.size(), 1u);  // one line, not one per call
    EXPECT_NE(logLines[0].find("no audio device"), std::string::npos) << logLines[0];

    // A variable that was not set is removed again rather than left empty.
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
}  // namespace
