#include "ReplayCheck.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Platform/GameApp.h"
#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"

struct ReplayCheck::App {
    GameApp game;
};

ReplayCheck::ReplayCheck() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::setLogQuiet(true);
    // The game writes its settings as it plays; nothing of it is kept.
    std::string dir = (std::filesystem::temp_directory_path() / "ringwire-verifier-XXXXXX").string();
    if (::mkdtemp(dir.data())) dataDir = dir;
    engine::FileUtils::getInstance()->setWritablePath(dataDir);
    launch(640, 960);
    courseDigest = Replay::currentCourseDigest();
    levelsDigest = Replay::currentLevelsDigest();
}

ReplayCheck::~ReplayCheck() {
    engine::StoreWriter::getInstance()->drain();
    engine::Director::resetInstance();
    SoundManager::destroyInstance();
    delete app;
    if (!dataDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
}

// The world is laid out on the frame's visible height, so a run plays on its own frame size.
void ReplayCheck::launch(int width, int height) {
    if (app && width == frameWidth && height == frameHeight) return;
    engine::Director::resetInstance();
    engine::SettingsStore::resetInstance();
    SoundManager::destroyInstance();
    delete app;
    engine::Director::getInstance()->setView(
        engine::View::create("verifier", {static_cast<float>(width), static_cast<float>(height)}));
    app = new App;
    app->game.applicationDidFinishLaunching();
    frameWidth = width;
    frameHeight = height;
}

ReplayCheck::Played ReplayCheck::play(const Replay& replay, long maxRunSteps) {
    launch(replay.screenWidth > 0 ? replay.screenWidth : 640, replay.screenHeight > 0 ? replay.screenHeight : 960);
    engine::Director* director = engine::Director::getInstance();
    engine::RefPtr<GameScene> scene = GameScene::createWithReplay(GameMode::Normal, replay);
    Played out;
    if (!scene) return out;
    director->replaceScene(scene.get());
    // The scene comes in on the next step and starts its run on its first action step.
    const long warmUp = 30;
    for (long i = 0; i < maxRunSteps + warmUp; ++i) {
        director->step(1.0f / 60);
        GameLayer* layer = scene->getGameLayer();
        if (!layer) break;
        const Replay& record = layer->getRecord();
        if (record.deathStep >= 0) {
            out.ended = true;
            out.distance = record.distance;
            out.deathStep = record.deathStep;
            out.tapsPlayed = record.taps.size();
            out.tapsAsRecorded = record.taps == replay.taps;
            break;
        }
        out.runSteps = layer->getRunStep();
        if (out.runSteps > maxRunSteps) break;
    }
    // Let the finished run go now rather than with the next one.
    director->replaceScene(engine::Scene::create());
    director->step(1.0f / 60);
    return out;
}
