#include "engine/platform/sdl/FixedStepClock.h"

#include <algorithm>

namespace engine {

FixedStepClock::FixedStepClock(uint64_t ticksPerSecond, int stepsPerSecond, int maxSteps)
    : ticks_(std::max<uint64_t>(ticksPerSecond, 1)),
      stepsPerSecond_(std::max(stepsPerSecond, 1)),
      maxSteps_(std::max(maxSteps, 1)) {
    reset();
}

void FixedStepClock::reset() {
    // Half a step in hand: a display at the step rate, whose frames come a little early or late,
    // still gets exactly one step a frame instead of alternating none and two.
    pending_ = ticks_ / 2;
}

int FixedStepClock::advance(uint64_t elapsedTicks) {
    // A stall longer than the cap cannot add more than the cap; this also keeps the sum in range.
    const uint64_t limit = ticks_ * static_cast<uint64_t>(maxSteps_ + 1) / static_cast<uint64_t>(stepsPerSecond_) + 1;
    if (elapsedTicks > limit) {
        droppedTicks_ += elapsedTicks - limit;
        elapsedTicks = limit;
    }
    pending_ += elapsedTicks * static_cast<uint64_t>(stepsPerSecond_);
    uint64_t due = pending_ / ticks_;
    pending_ %= ticks_;
    if (due > static_cast<uint64_t>(maxSteps_)) {
        const uint64_t extra = (due - static_cast<uint64_t>(maxSteps_)) * ticks_ + pending_;
        droppedTicks_ += extra / static_cast<uint64_t>(stepsPerSecond_);
        due = static_cast<uint64_t>(maxSteps_);
        reset();
    }
    steps_ += due;
    return static_cast<int>(due);
}

}  // namespace engine
