#include "GameApp.h"

#include "Game/GameScene.h"
#include "Game/Replay.h"
#include "Platform/ArtArrival.h"
#include "Platform/NativeBridge.h"
#include "Screens/TitleLayer.h"
#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

using namespace engine;

namespace {
// A run counts as interrupted while it has started and is not over.
GameScene* interruptedRun() {
    auto* scene = dynamic_cast<GameScene*>(Director::getInstance()->getRunningScene());
    return scene && scene->getIsGameStart() && !scene->getIsGameOver() ? scene : nullptr;
}
}  // namespace

const std::vector<std::string>& GameApp::searchPaths() {
    static const std::vector<std::string> paths = {"particle", "images", "data", "fonts", "sounds"};
    return paths;
}

// The art is drawn for a 640x960 canvas; the bars beside it are the art's navy.
engine::sdl::AppConfig GameApp::platformConfig() {
    return {"Ringwire", "vexmond", "ringwire", "ringwire", {640, 960}, {39, 50, 74, 255}};
}

bool GameApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    if (!director->getView()) director->setView(View::create("Mirelo Game", platformConfig().frame));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    Size frame = director->getView()->getFrameSize();
    bool portrait = frame.width < frame.height;
    Size design = portrait ? Size(320, 480) : Size(480, 320);
    director->setContentScaleFactor(portrait ? 960 / design.height : 640 / design.height);
    director->getView()->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::FixedWidth);
    FileUtils::getInstance()->setSearchPaths(searchPaths());
    // A run's replay cut short by a kill leaves its temporary beside it.
    if (int stale = Replay::removeStaleTemporaries(FileUtils::getInstance()->getWritablePath()))
        log("Replay: removed %d temporary file%s left by a write that was cut short", stale, stale == 1 ? "" : "s");

    Size win = director->getWinSize();
    logDebug("windowSize %f x %f", win.width, win.height);
    setWindowSize(win.width, win.height);

    // Every sprite of the title and of a run is cut from these: without one of them the screens
    // would show up without their buttons or their ring, and could be neither played nor left.
    // Where the art of the other screens comes later, its sheets are loaded when it has come.
    std::vector<std::string> sheets = {"title_gameimage.plist"};
    if (!ArtArrival::getComesLater())
        sheets.insert(sheets.end(), ArtArrival::sheets().begin(), ArtArrival::sheets().end());
    if (const std::string missing = ArtArrival::loadSheets(sheets); !missing.empty()) {
        log("GameApp: cannot start without the art of %s: missing or damaged (resources in \"%s\")", missing.c_str(),
            FileUtils::getInstance()->getResourceRoot().c_str());
        return false;
    }
    // The title draws only its own sheet: its pixels are decoded on a worker while the sounds
    // load and the title is built, and the first frame takes them.
    TextureCache::getInstance()->decodeInBackground("title_gameimage.png");

    AudioEngine* audio = AudioEngine::getInstance();
    for (const char* music : {"BGM_InGame.mp3", "BGM_Result.mp3", "BGM_Title.mp3"})
        audio->preloadBackgroundMusic(music);
    for (const char* effect : {"SE_Enter.mp3", "SE_Jump.mp3", "SE_Miss.mp3"}) audio->preloadEffect(effect);

    director->runWithScene(TitleLayer::scene());
    return true;
}

// The engine's lifecycle pairs what the platforms report: each call here is a change.
void GameApp::applicationDidEnterBackground() {
    if (GameScene* run = interruptedRun()) run->pauseGame(false);
    Director::getInstance()->pause();
    Director::getInstance()->stopAnimation();
    SoundManager::getInstance()->pauseAll();
}

void GameApp::applicationWillEnterForeground() {
    // An interrupted run stays frozen and silent behind its pause screen until the player
    // chooses there.
    if (interruptedRun()) {
        Director::getInstance()->pause();
    } else {
        Director::getInstance()->resume();
        SoundManager::getInstance()->resumeAll();
    }
    Director::getInstance()->startAnimation();
}

bool GameApp::pausesOnFocusLoss() { return interruptedRun() != nullptr; }
