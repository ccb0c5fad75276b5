#pragma once
#include <SDL.h>

#include <cstdint>

#include "engine/core/Application.h"
#include "engine/platform/sdl/FixedStepClock.h"
#include "engine/platform/sdl/SdlInput.h"

namespace engine::sdl {

// The frame loop shared by every SDL host. runFrame() is one pass: the events of the pass,
// then, when a frame is due, real time advanced into steps and a draw. The desktop calls it in
// a while-loop; a browser's main loop calls it once per animation frame.
class SdlLoop {
public:
    enum class Pass { Drawn, Waiting, Quit };

    // `window` and `host` as for SdlInput; the director must have its view and render target.
    SdlLoop(Application& app, SDL_Window* window, WindowHost* host = nullptr);

    Pass runFrame();

    // Real time in, whole steps out, then one draw: the fixed-step clock turns the ticks of
    // SDL's performance counter that passed into steps of the animation interval (1/60 s;
    // Director::step each, at most the clock's cap after a stall, the rest dropped), then one
    // Director::drawFrame; with no step due nothing is drawn. Returns the steps run.
    int advance(uint64_t elapsedTicks);
    // One step and one draw: the headless player's frame, which is one step by definition.
    void advanceOneStep();
    // For tests and tools: every pass that runs the game runs this many steps, however little
    // real time passed (0, the default: real time). The steps are the same fixed steps, so a run
    // plays and records as it would in real time, only sooner.
    void setStepsPerPass(int steps) { stepsPerPass_ = steps; }

private:
    SdlInput input_;
    FixedStepClock clock_;
    uint64_t last_ = 0;
    bool running_ = false;
    int stepsPerPass_ = 0;
};

}  // namespace engine::sdl
