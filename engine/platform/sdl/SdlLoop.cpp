#include "engine/platform/sdl/SdlLoop.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/platform/sdl/FixedStepLoop.h"

namespace engine::sdl {

namespace {
int stepsPerSecond() { return static_cast<int>(std::lround(1.0 / Director::getInstance()->getAnimationInterval())); }
}  // namespace

SdlLoop::SdlLoop(Application& app, SDL_Window* window, WindowHost* host)
    : input_(app, window, host), clock_(SDL_GetPerformanceFrequency(), stepsPerSecond()) {}

int SdlLoop::advance(uint64_t elapsedTicks) { return runFixedSteps(*Director::getInstance(), clock_, elapsedTicks); }

void SdlLoop::advanceOneStep() {
    Director* d = Director::getInstance();
    d->step(static_cast<float>(clock_.getStepSeconds()));
    d->drawFrame();
}

SdlLoop::Pass SdlLoop::runFrame() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!input_.handle(e)) return Pass::Quit;
    Director* d = Director::getInstance();
    if (d->isEndRequested()) return Pass::Quit;
    uint64_t now = SDL_GetPerformanceCounter();
    // The clock starts again after a stop (the background): the pause is no game time.
    if (!d->isAnimating() || !running_) {
        running_ = d->isAnimating();
        last_ = now;
        clock_.reset();
        // The first screen is shown at once rather than a step's time after the loop starts.
        if (!running_ || d->getFrameCount() > 0) return Pass::Waiting;
        advanceOneStep();
        input_.frameDone();
        return d->isEndRequested() ? Pass::Quit : Pass::Drawn;
    }
    const uint64_t elapsed = now - last_;
    last_ = now;
    if (stepsPerPass_ > 0)
        runSteps(*d, stepsPerPass_, static_cast<float>(clock_.getStepSeconds()));
    else if (advance(elapsed) == 0)
        return Pass::Waiting;
    input_.frameDone();
    return d->isEndRequested() ? Pass::Quit : Pass::Drawn;
}

}  // namespace engine::sdl
