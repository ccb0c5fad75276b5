#include "engine/platform/sdl/SdlLoop.h"

#include <algorithm>

#include "engine/core/Director.h"

namespace engine::sdl {

void SdlLoop::advance(double realSeconds) {
    Director* d = Director::getInstance();
    d->step(static_cast<float>(std::min(realSeconds, kMaxStep)));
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
        return Pass::Waiting;
    }
    double elapsed = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Faster displays still get 60 frames a second; vsync paces the rest.
    if (elapsed < d->getAnimationInterval() - 0.0015) return Pass::Waiting;
    last_ = now;
    advance(elapsed);
    input_.frameDone();
    return d->isEndRequested() ? Pass::Quit : Pass::Drawn;
}

}  // namespace engine::sdl
