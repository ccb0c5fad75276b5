/*
 * Joins the clock to the director: elapsed ticks become a step count, and those steps run before a
 * single draw.
 */
#include "engine/platform/sdl/FixedStepLoop.h"

#include "engine/core/Director.h"

namespace engine {

int runFixedSteps(Director& director, FixedStepClock& clock, uint64_t elapsedTicks) {
    if (!director.isAnimating()) {
        // Leaves half a step in hand, whatever was gathered before the stop.
        clock.reset();
        return 0;
    }
    const int steps = clock.advance(elapsedTicks);
    if (steps == 0) return 0;
    runSteps(director, steps, static_cast<float>(clock.getStepSeconds()));
    return steps;
}

void runSteps(Director& director, int steps, float dt) {
    for (int i = 0; i < steps && !director.isEndRequested(); ++i) director.step(dt);
    director.drawFrame();
}

}  // namespace engine
