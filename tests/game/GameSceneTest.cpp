/*
 * Checks the scene that hosts a run: its two-call start, score label, pause screen, end of run and
 * saved best table. Each test gets its own storage folder and a running scene, drives that scene
 * by direct calls and stepped frames, then reads back child nodes, flags and stored scores.
 * Settings are held by a process-wide store over files, so tests that care about the disk drop
 * that instance before reading. Ending a run queues writes for another thread and changes the
 * running scene only after a wait, so some tests drain the writer or step past the wait first.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Platform/GameApp.h"
#include "Screens/PauseLayer.h"
#include "Utils/PrivateUserDefault.h"
#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/TransitionFade.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"
#include "support/EngineFixture.h"

using namespace engine;

class GameSceneTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("scene-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is named after the test, so a rerun would find the scores of the previous
        // one. Deleting it lets the best table start at 0, 0, 0 and the play count at 0.
        std::filesystem::remove_all(dir);
        FileUtils::getInstance()->setWritablePath(dir.string());
        FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
        // The settings instance outlives a test. Dropping it once the new path is set keeps values
        // read from the previous test's folder out of this one.
        SettingsStore::resetInstance();
        SoundManager::destroyInstance();
        // The sheets are loaded before the scene is built, because a GameLayer is not created when
        // main_gameimage.plist is absent from the cache.
        for (const char* sheet : {"main_gameimage.plist", "title_gameimage.plist", "help_gameimage.plist"})
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        scene = GameScene::sceneWithGameMode(GameMode::Normal);
        runScene(scene);
        step(2);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that it does not keep the scene alive past
        // the engine's teardown.
        scene.reset();
        EngineFixture::TearDown();
        SoundManager::destroyInstance();
        AudioEngine::shutdown();
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    }
    void setBest(long long a, long long b, long long c) {
        PrivateUserDefault::setNormalBestScore(1, a);
        PrivateUserDefault::setNormalBestScore(2, b);
        PrivateUserDefault::setNormalBestScore(3, c);
    }
    std::array<long long, 3> best() const {
        return {GameScene::getBestPoint(GameMode::Normal, 1), GameScene::getBestPoint(GameMode::Normal, 2),
                GameScene::getBestPoint(GameMode::Normal, 3)};
    }
    // True as soon as the director runs anything other than the fixture's scene, so a transition
    // already counts as leaving.
    bool sceneIsLeaving() const { return Director::getInstance()->getRunningScene() != scene.get(); }
    RefPtr<GameScene> scene;
    std::filesystem::path dir;
};

TEST_F(GameSceneTest, StartOverlayAndTheTwoStartTaps) {
    ASSERT_NE(scene->getChildByTag(GameScene::kTagHelp), nullptr);
    ASSERT_NE(scene->getChildByTag(GameScene::kTagDim), nullptr);
    // This raw pointer is valid only while the node stays in the scene; after the second start
    // call the test looks the tag up again instead of using it.
    Node* tap = scene->getChildByTag(GameScene::kTagTapToStart);
    ASSERT_NE(tap, nullptr);
    EXPECT_FALSE(tap->isVisible());
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());

    scene->gameStart();
    EXPECT_EQ(scene->getChildByTag(GameScene::kTagHelp), nullptr);
    EXPECT_EQ(scene->getChildByTag(GameScene::kTagDim), nullptr);
    EXPECT_TRUE(tap->isVisible());
    EXPECT_FALSE(scene->getIsGameStart());

    scene->gameStart();
    EXPECT_EQ(scene->getChildByTag(GameScene::kTagTapToStart), nullptr);
    EXPECT_TRUE(scene->getIsGameStart());
    EXPECT_TRUE(scene->getPauseMenu()->isEnabled());
    scene->gameStart();  // a stray third call changes nothing
    EXPECT_TRUE(scene->getIsGameStart());
}

TEST_F(GameSceneTest, ScoreLabelShowsTheLargestDistance) {
    EXPECT_EQ(scene->getScoreLabel()->getString(), "0m");
    scene->updateScore(12);
    scene->updateScore(7);
    EXPECT_EQ(scene->getScore(), 12);
    EXPECT_EQ(scene->getScoreLabel()->getString(), "12m");
}

// Insertion compares strictly, so an equal score never pushes out the rank it ties with. With 50,
// 30, 10 a score of 40 fails against 50, beats 30, moves 30 to third place and drops the 10.
TEST_F(GameSceneTest, BestScoreInsertionKeepsThreeRanks) {
    struct Case {
        std::array<long long, 3> before;
        long long score;
        std::array<long long, 3> after;
    } cases[] = {
        {{0, 0, 0}, 1, {1, 0, 0}},
        {{50, 30, 10}, 60, {60, 50, 30}},
        {{50, 30, 10}, 40, {50, 40, 30}},  // beats rank 2 only
        {{50, 30, 10}, 20, {50, 30, 20}},
        {{50, 30, 10}, 50, {50, 50, 30}},  // equal to rank 1: compared with rank 2 next
        {{50, 30, 10}, 10, {50, 30, 10}},  // takes no rank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        setBest(c.before[0], c.before[1], c.before[2]);
        // Each case ends a new scene, since a scene that is already over would not show a second
        // insertion. It is never run or started: the score is set directly and gameEnd alone
        // stores it.
        auto s = GameScene::createWithGameMode(GameMode::Normal);
        s->setScore(c.score);
        s->gameEnd(false);
        EXPECT_EQ(best(), c.after);
    }
}

TEST_F(GameSceneTest, ARunOfZeroTakesNoRankButCountsThePlay) {
    scene->setScore(0);
    scene->gameEnd(false);
    SettingsStore::resetInstance();  // what the next start reads
    EXPECT_EQ(best(), (std::array<long long, 3>{0, 0, 0}));
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 1);
}

TEST_F(GameSceneTest, TheBestScoreIsOnDiskTheMomentTheRunEnds) {
    scene->gameStart();
    scene->gameStart();
    scene->updateScore(42);
    scene->gameEnd(false);
    // Killed during the two seconds before the result screen: what the next start reads.
    SettingsStore::resetInstance();
    EXPECT_EQ(best(), (std::array<long long, 3>{42, 0, 0}));
    // Two seconds are 120 steps of 1/60 s; one more makes sure the wait has run out.
    step(121);
    ASSERT_TRUE(sceneIsLeaving());
    EXPECT_EQ(best(), (std::array<long long, 3>{42, 0, 0})) << "the result screen does not store it twice";
}

// The death's writes (the best table, the count, two replays: eleven or more fsyncs) happen on the
// store's writer thread; the game thread only queues them.
TEST_F(GameSceneTest, TheDeathStepDoesNoFsyncOnTheGameThread) {
    scene->gameStart();
    scene->gameStart();
    const long fsyncsBefore = engine::fsyncsOnThisThread();
    const long filesBefore = engine::StoreWriter::getInstance()->getFilesWritten();
    // No touch follows the opening jump, so the ring ends up hitting the wire by itself. The limit
    // of 1800 steps, 30 seconds of play, keeps a missed collision from looping forever.
    for (int frames = 0; frames < 60 * 30 && !scene->getIsGameOver(); ++frames) step();
    ASSERT_TRUE(scene->getIsGameOver()) << "the ring never touched the wire";
    // One further step brings any work put off to the frame after the death into the count as
    // well.
    step();
    EXPECT_EQ(engine::fsyncsOnThisThread(), fsyncsBefore);
    engine::StoreWriter::getInstance()->drain();
    // Three files, because the emptied folder holds no earlier best run and this one therefore
    // becomes the best too.
    EXPECT_EQ(engine::StoreWriter::getInstance()->getFilesWritten() - filesBefore, 3)
        << "the settings, the last and the best run";
    // Checked again after the drain: waiting for the writer must not move its fsyncs onto the
    // waiting thread.
    EXPECT_EQ(engine::fsyncsOnThisThread(), fsyncsBefore);
}

TEST_F(GameSceneTest, GameEndTwiceStartsOneTwoSecondWait) {
    scene->gameStart();
    scene->gameStart();
    scene->gameEnd(false);
    scene->gameEnd(false);
    EXPECT_TRUE(scene->getIsGameOver());
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());
    // The wait is bracketed from both sides: still here after 119 steps, gone after 121.
    step(119);
    EXPECT_FALSE(sceneIsLeaving());
    step(2);
    ASSERT_TRUE(sceneIsLeaving());
    EXPECT_TRUE(Director::getInstance()->getRunningScene()->isTransition());
}

TEST_F(GameSceneTest, PauseOpensOneScreenAndFreezesTheDirector) {
    scene->gameStart();
    scene->gameStart();
    scene->pauseGame(false);
    scene->pauseGame(false);
    int screens = 0;
    // Counted by walking the children, since a lookup by tag returns a single node and would hide
    // a second pause screen.
    for (auto& c : scene->getChildren())
        if (c->getTag() == GameScene::kTagPause) ++screens;
    EXPECT_EQ(screens, 1);
    EXPECT_TRUE(Director::getInstance()->isPaused());
    EXPECT_FALSE(scene->getInputLayer()->isTouchEnabled());
    scene->restartTouched();
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(scene->getInputLayer()->isTouchEnabled());
    EXPECT_TRUE(scene->getPauseMenu()->isEnabled());
}
