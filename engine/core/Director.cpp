/*
 * Holds the running scene, the scene waiting to replace it and the services that nodes use, and
 * drives them one frame at a time. step() runs queued work, switches scenes and ticks the
 * scheduler; drawFrame() then has the running scene record itself into the renderer, which is
 * flushed to the target. replaceScene() only stores the new scene, and setNextScene() does the
 * exits and entries outside the tick, so a scene is not swapped out while the scheduler is still
 * calling into it. Captures wait in a queue until drawScene() has a frame to save.
 */
#include "engine/core/Director.h"

#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GameThread.h"
#include "engine/core/Scheduler.h"
#include "engine/core/View.h"
#include "engine/render/NullTarget.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"

namespace engine {

// Members are destroyed from last to first, so left alone the scenes would outlive the scheduler,
// actions and dispatcher declared after them; ~Director() therefore lets go of the scenes itself.
struct Director::State {
    RefPtr<View> view;
    RefPtr<Scene> running, next;
    Scheduler scheduler;
    ActionManager actions;
    EventDispatcher events;
    Renderer renderer;
    struct Capture {
        std::function<void(bool, const std::string&)> callback;
        std::string path;
    };
    std::vector<Capture> captures;
};

Director* Director::makeInstance() {
    instance_ = new Director();
    return instance_;
}

void Director::resetInstance() {
    if (!instance_) return;
    // End the scenes while the director still exists: their clean-up talks to it.
    Director* d = instance_;
    if (d->s_->running) {
        // This local reference keeps the scene alive through onExit() and cleanup(), while
        // getRunningScene() already returns null.
        RefPtr<Scene> s = d->s_->running;
        d->s_->running.reset();
        if (s->isRunning()) s->onExit();
        s->cleanup();
    }
    d->s_->next.reset();
    d->s_->events.removeAllEventListeners();
    delete d;
    instance_ = nullptr;
}

Director::Director() : s_(std::make_unique<State>()) { GameThread::adoptCurrent(); }
Director::~Director() {
    // Nodes talk to the scheduler and dispatcher as they die: drop them while those still exist.
    s_->next.reset();
    s_->running.reset();
    s_->actions.clear();
    s_->events.removeAllEventListeners();
}

void Director::setView(const RefPtr<View>& view) { s_->view = view; }
View* Director::getView() const { return s_->view.get(); }

// Compares design sizes, not pixels: a resize that leaves the visible design area as wide and as
// high as before still reaches the view but notifies no scene.
void Director::setFrameSize(Size pixels) {
    if (!s_->view) return;
    const Size before = getWinSize();
    s_->view->setFrameSize(pixels);
    const Size now = getWinSize();
    if (now.width == before.width && now.height == before.height) return;
    if (s_->running) s_->running->onVisibleSizeChanged(now);
    if (s_->next) s_->next->onVisibleSizeChanged(now);
}
Size Director::getFrameSize() const { return s_->view ? s_->view->getFrameSize() : Size(); }
Size Director::getWinSize() const { return s_->view ? s_->view->getVisibleSize() : Size(); }
Size Director::getVisibleSize() const { return getWinSize(); }
Vec2 Director::getVisibleOrigin() const { return s_->view ? s_->view->getVisibleOrigin() : Vec2(); }

Scheduler* Director::getScheduler() const { return &s_->scheduler; }
ActionManager* Director::getActionManager() const { return &s_->actions; }
EventDispatcher* Director::getEventDispatcher() const { return &s_->events; }
Renderer* Director::getRenderer() const { return &s_->renderer; }
int Director::getBatchCount() const { return s_->renderer.getBatchCount(); }

void Director::runWithScene(const RefPtr<Scene>& scene) {
    ENGINE_ASSERT(scene, "runWithScene: scene must not be null");
    if (!scene) return;
    if (s_->running) {
        replaceScene(scene);
        return;
    }
    s_->next = scene;
    setNextScene();
}

void Director::replaceScene(const RefPtr<Scene>& scene) {
    ENGINE_ASSERT(scene, "replaceScene: scene must not be null");
    if (!scene) return;
    // A second call before the switch overwrites the first, and the director drops that earlier
    // scene without entering it.
    s_->next = scene;
}

Scene* Director::getRunningScene() const { return s_->running.get(); }

Scene* Director::getNextScene() const {
    if (s_->next) return s_->next.get();
    return s_->running ? s_->running->getIncomingScene() : nullptr;
}

// Needs a waiting scene: next is used below without a null check.
void Director::setNextScene() {
    RefPtr<Scene> next = std::move(s_->next);
    // Emptied before the callbacks below run, so a replaceScene() made from one of them stays
    // stored for the following switch.
    s_->next.reset();
    RefPtr<Scene> old = s_->running;
    s_->running = next;
    if (next->isTransition()) {
        // The outgoing scene keeps running under the transition, which ends it when it is done.
        next->onEnter();
        next->onEnterTransitionDidFinish();
        return;
    }
    if (old) {
        // A finished transition's exit ends its outgoing scene and tells the incoming one.
        if (!old->isTransition()) old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    if (old && old->isTransition()) return;
    if (!next->isRunning()) next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::pause() { paused_ = true; }

void Director::resume() { paused_ = false; }

void Director::mainLoop(float dt) {
    step(dt);
    drawFrame();
}

void Director::step(float dt) {
    GameThread::adoptCurrent();
    GameThread::runPending();
    lastDt_ = dt;
    // Switching before the tick gives the new scene this step's updates; switching again after it
    // lets drawFrame() show a scene that an update or timer has just asked for.
    if (s_->next) setNextScene();
    if (!paused_) s_->scheduler.update(dt);
    if (s_->next) setNextScene();
    ++steps_;
}

void Director::drawFrame() {
    drawScene();
    ++frames_;
    // Sheets that the shown screen does not draw are decoded one a frame after it, not at launch.
    TextureCache::getInstance()->decodeNextDeferred();
}

void Director::drawScene() {
    Renderer& r = s_->renderer;
    if (s_->view) {
        r.setProjection(s_->view->getDesignToPixels());
        r.setCullRect(s_->view->getVisibleRect());
    }
    r.beginFrame();
    if (s_->running) s_->running->visit(r, VisitState{});
    if (!target_) {
        NullTarget null(getFrameSize());
        r.flush(null);
        // Nothing to read pixels from: a capture fails now rather than waiting for ever.
        auto captures = std::move(s_->captures);
        // The list is emptied before the callbacks run, so a captureScreen() made from one of them
        // waits for the next frame.
        s_->captures.clear();
        for (auto& c : captures)
            if (c.callback) c.callback(false, c.path);
        return;
    }
    // A frame is skipped only if both its digest and its target match the last ones noted, since a
    // new target has not shown the picture yet. A pending capture bypasses the check, because it
    // needs a frame that is really drawn.
    if (skipsUnchanged_ && s_->captures.empty()) {
        const uint64_t digest = r.frameDigest();
        if (lastDigest_ == digest && lastTarget_ == target_) return;
        lastDigest_ = digest;
        lastTarget_ = target_;
    }
    ++presented_;
    const Size pixels = target_->getPixelSize();
    // Clearing to opaque black is left out when the recorded frame covers the whole target anyway.
    target_->begin(r.paintsEveryPixel(pixels.width, pixels.height) ? std::nullopt
                                                                   : std::optional<Color4B>({0, 0, 0, 255}));
    r.flush(*target_);
    if (!s_->captures.empty()) {
        auto captures = std::move(s_->captures);
        s_->captures.clear();
        for (auto& c : captures) {
            // Saved after the flush, so the file holds this frame, and before end() closes it.
            bool ok = target_->saveLastFrame(c.path);
            if (c.callback) c.callback(ok, c.path);
        }
    }
    target_->end();
}

void Director::captureScreen(std::function<void(bool, const std::string&)> callback, const std::string& fileName) {
    std::string path =
        !fileName.empty() && fileName[0] == '/' ? fileName : FileUtils::getInstance()->getWritablePath() + fileName;
    s_->captures.push_back({std::move(callback), path});
}

bool Director::hasPendingCapture() const { return !s_->captures.empty(); }

}  // namespace engine
