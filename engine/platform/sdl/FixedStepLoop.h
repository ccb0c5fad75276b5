#pragma once
#include <cstdint>

#include "engine/platform/sdl/FixedStepClock.h"

namespace engine {

class Director;

// One turn of the platform loop once input is delivered: real time in, the clock's whole steps
// run on the director (each with dt = the clock's step), then one draw. Returns the steps run;
// with none due nothing is drawn (the picture could not have changed) and the caller may sleep.
// While the director's animation is stopped (in the background) no time is gathered.
int runFixedSteps(Director& director, FixedStepClock& clock, uint64_t elapsedTicks);
// That many steps of dt (fewer if the game ends), then one draw, whatever time has passed.
void runSteps(Director& director, int steps, float dt);

}  // namespace engine
