#pragma once
#include <cstdint>

namespace engine {

// Turns real time into whole game steps of one fixed length, so that the game moves the same on
// every display: a 120 Hz screen gets a step every other frame, a 30 Hz one two a frame. Time is
// counted in ticks of the caller's counter (SDL's performance counter, or a fake one in tests) and
// kept exact in integers, so no rounding creeps in over a long session.
//
// After a stall (a dragged window, a hidden tab, a debugger) at most maxSteps are run and the rest
// of the lost time is dropped: the game picks up where it stood rather than racing to catch up.
class FixedStepClock {
public:
    // ticksPerSecond: the counter's frequency; stepsPerSecond: 60 for steps of 1/60 s.
    FixedStepClock(uint64_t ticksPerSecond, int stepsPerSecond = 60, int maxSteps = 5);

    // Real time has moved on by this many ticks: the number of steps to run now (0..maxSteps).
    int advance(uint64_t elapsedTicks);
    // Forget the time gathered so far (after the game was in the background).
    void reset();

    // The length of one step in seconds: the dt every step is run with.
    double getStepSeconds() const { return 1.0 / stepsPerSecond_; }
    int getStepsPerSecond() const { return stepsPerSecond_; }
    int getMaxSteps() const { return maxSteps_; }
    // Steps handed out since construction, and real time dropped by the cap, in seconds.
    uint64_t getStepCount() const { return steps_; }
    double getDroppedSeconds() const { return static_cast<double>(droppedTicks_) / static_cast<double>(ticks_); }

private:
    uint64_t ticks_;
    int stepsPerSecond_;
    int maxSteps_;
    // Real time not yet turned into steps, in ticks x stepsPerSecond (so a step is ticks_ units).
    uint64_t pending_ = 0;
    uint64_t steps_ = 0;
    uint64_t droppedTicks_ = 0;
};

}  // namespace engine
