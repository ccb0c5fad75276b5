#pragma once
#include <unistd.h>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameLayer.h"
#include "Game/GameSceneInterface.h"
#include "Game/Object/Level.h"
#include "Platform/GameApp.h"
#include "Utils/RandomHelper.h"
#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/storage/SettingsStore.h"
#include "support/EngineFixture.h"

// A scene that stands in for the game scene: it records what the world asks of it (the input
// layer's start taps come through the world), and starts the run on the second start tap like the real one.
class RecordingGameScene : public engine::Scene, public GameSceneInterface {
public:
    static engine::RefPtr<RecordingGameScene> create() { return engine::create<RecordingGameScene>(); }

    void updateScore(long long value) override {
        scores.push_back(value);
        if (value > score) score = value;
    }
    void gameEnd(bool flag) override {
        gameEnds.push_back(flag);
        isGameOver = true;
    }
    void gameStart() override {
        ++gameStarts;
        if (gameStarts == 2) {
            isGameStart = true;
            if (onRunStart) onRunStart();
        }
    }

    std::vector<long long> scores;
    long long score = 0;
    std::vector<bool> gameEnds;
    int gameStarts = 0;
    bool isGameStart = false;
    bool isGameOver = false;
    std::function<void()> onRunStart;
};

// The engine fixture with the game's search paths and its main sprite sheet loaded.
class WorldFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main_gameimage.plist"));
    }
    void TearDown() override {
        engine::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
        EngineFixture::TearDown();
    }
};

// A world ready for a game layer: an empty settings folder of its own, a fresh sound manager
// whose audio calls are recorded, a chosen course and level table, and random draws that the
// test feeds (0 once the queue is empty).
class RunFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        auto* fu = engine::FileUtils::getInstance();
        savedWritable = fu->getWritablePath();
        dir =
            std::filesystem::temp_directory_path() / ("run-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fu->setWritablePath(dir.string());
        engine::SettingsStore::resetInstance();
        SoundManager::destroyInstance();
        engine::AudioEngine::shutdown();
        engine::AudioEngine::getInstance()->setObserver(
            [this](const std::string& call, const std::string& file) { audioCalls.emplace_back(call, file); });
        RandomHelper::setSource([this]() -> uint32_t {
            if (draws.empty()) return 0;
            uint32_t v = draws.front();
            draws.pop_front();
            return v;
        });
        Level::clearLevels();
        useCourse(TEST_FIXTURES "/course_groups.tmx");
        useLevels(TEST_FIXTURES "/levels.csv");
    }
    void TearDown() override {
        world.reset();
        scene.reset();
        RandomHelper::setSource({});
        Level::clearLevels();
        Level::setTableFile("data/ring_levels.csv");
        GameLayer::setCourseFile("data/ring_levels.tmx");
        SoundManager::destroyInstance();
        engine::AudioEngine::shutdown();
        engine::SettingsStore::resetInstance();
        WorldFixture::TearDown();
        engine::FileUtils::getInstance()->setWritablePath(savedWritable);
        std::filesystem::remove_all(dir);
    }
    static void useCourse(const std::string& file) { GameLayer::setCourseFile(file); }
    static void useLevels(const std::string& file) {
        Level::clearLevels();
        Level::setTableFile(file);
    }
    // A game layer in a recording scene; the second start tap starts its run.
    void buildWorld() {
        scene = RecordingGameScene::create();
        world = GameLayer::create();
        ASSERT_TRUE(world);
        scene->addChild(world, 1, 1);
        scene->onRunStart = [this] { world->gameStart(); };
        runScene(scene);
        step();
    }
    void startRun() {
        tap({10, 10});
        tap({10, 10});
        ASSERT_TRUE(world->getIsJumpEnabled());
    }
    int played(const std::string& file) const {
        int n = 0;
        for (auto& [call, f] : audioCalls)
            if (call == "playEffect" && f == file) ++n;
        return n;
    }

    engine::RefPtr<RecordingGameScene> scene;
    engine::RefPtr<GameLayer> world;
    std::deque<uint32_t> draws;
    std::vector<std::pair<std::string, std::string>> audioCalls;
    std::string savedWritable;
    std::filesystem::path dir;
};
