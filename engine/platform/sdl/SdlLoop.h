#pragma once
#include <SDL.h>

#include <cstdint>

#include "engine/core/Application.h"
#include "engine/platform/sdl/SdlInput.h"

namespace engine::sdl {

// The frame loop shared by every SDL host. runFrame() is one pass: the events of the pass,
// then, when a frame is due, real time advanced into steps and a draw. The desktop calls it in
// a while-loop; a browser's main loop calls it once per animation frame.
class SdlLoop {
public:
    enum class Pass { Drawn, Waiting, Quit };

    // `window` as for SdlInput; the director must have its view and render target.
    SdlLoop(Application& app, SDL_Window* window) : input_(app, window) {}

    Pass runFrame();

    // Real time in, one drawn frame out: the game steps through `realSeconds`, then draws.
    // Today one step of the time that passed, at most kMaxStep, so a stall (a dragged
    // window, a debugger stop) never jumps the game far ahead; a fixed-step clock makes it N
    // steps of 1/60 s here (Director::step each), before the one Director::drawFrame. The
    // headless player calls this too, with 1/60 s per frame.
    void advance(double realSeconds);

    // A frame that took longer than this counts as this long.
    static constexpr double kMaxStep = 1.0 / 20;

private:
    SdlInput input_;
    uint64_t last_ = 0;
    bool running_ = false;
};

}  // namespace engine::sdl
