#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class RenderTarget;
class Renderer;
class Scene;
class Scheduler;
class View;

// Runs the frames: input has already been delivered by the platform; each frame ticks the
// scheduler (updates, timers, actions) unless paused, then draws the running scene. Touches
// still arrive while paused.
class Director {
public:
    // Inline: nodes ask for it many times a frame.
    static Director* getInstance() { return instance_ ? instance_ : makeInstance(); }
    // Tests start from a clean director: scenes, schedules, actions and listeners dropped.
    static void resetInstance();

    void setView(const RefPtr<View>& view);
    View* getView() const;
    // The view's frame in pixels changed. When that changes the window in design points, the
    // running scene (and one about to replace it) is told.
    void setFrameSize(Size pixels);
    Size getFrameSize() const;
    // The window in design points (the visible design area).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }

    void runWithScene(const RefPtr<Scene>& scene);
    // A transition is a scene too: replaceScene(TransitionFade::create(0.8f, next)).
    void replaceScene(const RefPtr<Scene>& scene);
    Scene* getRunningScene() const;
    // While a transition runs: the scene it brings in (else the running scene).
    Scene* getNextScene() const;

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // The frame loop: while stopped the platform delivers no frames.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Asks the platform to quit after this frame.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;
    Renderer* getRenderer() const;

    // One frame: step(dt), then drawFrame().
    void mainLoop(float dt);
    // The game's time moves on by dt seconds: work queued for the game thread, scene switch,
    // scheduler tick (unless paused). A platform may step several times per drawn frame.
    void step(float dt);
    // Draws the running scene into the target and takes any pending capture.
    void drawFrame();
    // A window's target shows its last frame until the next: a frame that would draw the same
    // pixels (a paused or idle screen) is then not drawn again. Off unless a platform asks.
    void setSkipsUnchangedFrames(bool skips) { skipsUnchanged_ = skips; }
    // The next frame is drawn whatever it holds (the window was uncovered or resized).
    void redrawNextFrame() { lastDigest_.reset(); }
    // Frames handed to the target (skipped ones not counted).
    unsigned long getFramesPresented() const { return presented_; }
    // Where frames are drawn; null draws nothing (the visit still runs for batch counts).
    void setRenderTarget(RenderTarget* target) { target_ = target; }
    RenderTarget* getRenderTarget() const { return target_; }
    int getBatchCount() const;
    // Frames drawn and steps run so far.
    unsigned long getFrameCount() const { return frames_; }
    unsigned long getStepCount() const { return steps_; }
    float getDeltaTime() const { return lastDt_; }

    // The next drawn frame is written as a PNG into the writable folder (or to an absolute
    // path); then callback(success, fullPath).
    void captureScreen(std::function<void(bool, const std::string&)> callback, const std::string& fileName);
    bool hasPendingCapture() const;

    Director();
    ~Director();

private:
    static Director* makeInstance();
    // Kept reachable for the whole process; nodes dying in its destructor still find it.
    static inline Director* instance_ = nullptr;
    void setNextScene();
    void drawScene();
    struct State;
    std::unique_ptr<State> s_;
    float contentScale_ = 1;
    double interval_ = 1.0 / 60;
    bool paused_ = false, animating_ = true, endRequested_ = false, stats_ = false;
    RenderTarget* target_ = nullptr;
    unsigned long frames_ = 0, steps_ = 0, presented_ = 0;
    float lastDt_ = 0;
    bool skipsUnchanged_ = false;
    std::optional<uint64_t> lastDigest_;
    const RenderTarget* lastTarget_ = nullptr;
};

}  // namespace engine
