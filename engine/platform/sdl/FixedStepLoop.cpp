#include "engine/platform/sdl/FixedStepLoop.h"

#include "engine/core/Director.h"

namespace engine {

int runFixedSteps(Director& director, FixedStepClock& clock, uint64_t elapsedTicks) {
    if (!director.isAnimating()) {
        clock.reset();
        return 0;
    }
    const int steps = clock.advance(elapsedTicks);
    if (steps == 0) return 0;
    const float dt = static_cast<float>(clock.getStepSeconds());
    for (int i = 0; i < steps && !director.isEndRequested(); ++i) director.step(dt);
    director.drawFrame();
    return steps;
}

}  // namespace engine
