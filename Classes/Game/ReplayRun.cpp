#include "Game/ReplayRun.h"

#include <cstdio>

#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Screens/ClearLayer.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

using namespace engine;

namespace {
const char* const kWatchKey = "replay";
}

RefPtr<ReplayRun> ReplayRun::create(const Replay& replay) {
    return createWith<ReplayRun>([&](ReplayRun& r) { return r.initWithReplay(replay); });
}

bool ReplayRun::initWithReplay(const Replay& r) {
    if (!Node::init()) return false;
    replay = r;
    return true;
}

ReplayRun::~ReplayRun() { Director::getInstance()->getScheduler()->unschedule(kWatchKey, this); }

void ReplayRun::start() {
    scene = GameScene::createWithReplay(GameMode::Normal, replay);
    if (!scene) return;
    // The world is laid out on the visible height; another height moves every point by a
    // fraction of a float, which a close shave may notice.
    const Size frame = Director::getInstance()->getFrameSize();
    if (replay.screenWidth > 0 && frame.width > 0 &&
        static_cast<double>(replay.screenHeight) * frame.width !=
            static_cast<double>(frame.height) * replay.screenWidth)
        log("Replay: recorded on a %dx%d frame, played on %gx%g; the run may come out slightly differently",
            replay.screenWidth, replay.screenHeight, frame.width, frame.height);
    begun = false;
    Director::getInstance()->getScheduler()->schedule([this](float) { watch(); }, this, 0, Scheduler::kRepeatForever, 0,
                                                      kWatchKey);
    watch();
}

void ReplayRun::watch() {
    if (finished) return;
    Scene* running = Director::getInstance()->getRunningScene();
    if (!begun) {
        // A fade under way hands over to its own next scene when it ends: wait for it.
        if (running && running->isTransition()) return;
        Director::getInstance()->replaceScene(scene.get());
        begun = true;
        return;
    }
    if (scene && played.deathStep < 0)
        if (GameLayer* layer = scene->getGameLayer(); layer && layer->getRecord().deathStep >= 0)
            played = layer->getRecord();
    if (!running || running == scene.get() || running->isTransition()) return;
    if (played.deathStep < 0) {
        // The player left the run before its end (the pause screen's title button).
        scene.reset();
        Director::getInstance()->getScheduler()->unschedule(kWatchKey, this);
        return;
    }
    // The run has given way to the next screen; the result screen when all went as it should.
    if (!dynamic_cast<ClearLayer*>(running->getChildByTag(1))) return;
    finished = true;
    scene.reset();
    Director::getInstance()->getScheduler()->unschedule(kWatchKey, this);
    if (onFinished) onFinished();
}

bool ReplayRun::getIsAsRecorded() const {
    if (played.deathStep < 0) return false;
    // Only what the recording says is compared: one without an ending has nothing to differ from.
    if (replay.deathStep < 0) return true;
    return played.deathStep == replay.deathStep && (replay.distance < 0 || played.distance == replay.distance);
}

std::string ReplayRun::summary() const {
    char line[256];
    if (played.deathStep < 0) return "replay: the run has not ended";
    std::snprintf(line, sizeof line, "replay: %lld m, the ring touched the wire in step %ld", played.distance,
                  played.deathStep);
    std::string out = line;
    if (replay.deathStep < 0) return out + "; the recording does not say how it ended, so there is nothing to compare";
    if (getIsAsRecorded())
        return out + (replay.distance < 0 ? ", as recorded (the recording gives the step, not the distance)"
                                          : ", as recorded");
    if (replay.distance < 0)
        std::snprintf(line, sizeof line,
                      "; the recording ended in step %ld (it gives no distance): this game plays it "
                      "differently",
                      replay.deathStep);
    else
        std::snprintf(line, sizeof line, "; the recording ended at %lld m in step %ld: this game plays it differently",
                      replay.distance, replay.deathStep);
    return out + line;
}
