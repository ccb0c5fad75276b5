#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Game/GameSceneInterface.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "support/EngineFixture.h"

// A scene that stands in for the game scene: it records what the world and the input layer ask
// of it, and starts the run on the second start tap like the real one.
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
    bool getIsGameStart() const override { return isGameStart; }
    bool getIsGameOver() const override { return isGameOver; }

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
        engine::FileUtils::getInstance()->setSearchPaths({"particle", "images", "data", "fonts", "sounds"});
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main_gameimage.plist"));
    }
    void TearDown() override {
        engine::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
        EngineFixture::TearDown();
    }
};
