#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/sdl/FixedStepClock.h"
#include "support/FakeDisplay.h"

using engine::FixedStepClock;

namespace {
constexpr uint64_t kNanos = fake_display::kTicksPerSecond;
using fake_display::frames;

struct Tally {
    uint64_t steps = 0;
    int fewest = 1 << 30, most = 0;
};

Tally play(FixedStepClock& clock, const std::vector<uint64_t>& times) {
    Tally t;
    uint64_t last = 0;
    for (uint64_t now : times) {
        const int n = clock.advance(now - last);
        last = now;
        t.steps += static_cast<uint64_t>(n);
        t.fewest = std::min(t.fewest, n);
        t.most = std::max(t.most, n);
    }
    return t;
}
}  // namespace

TEST(FixedStepClock, TakesSixtyStepsASecondOfRealTimeOnEveryDisplay) {
    struct Case {
        double hz;
        int fewest, most;  // steps in one frame with a steady display
    };
    const Case cases[] = {{30, 2, 2}, {60, 1, 1}, {75, 0, 1}, {90, 0, 1}, {120, 0, 1}, {144, 0, 1}, {240, 0, 1}};
    for (const Case& c : cases)
        for (double jitter : {0.0, 0.3}) {
            SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << jitter);
            FixedStepClock clock(kNanos);
            const Tally t = play(clock, frames(c.hz, 10, jitter));
            EXPECT_NEAR(static_cast<double>(t.steps), 600, 1);
            EXPECT_EQ(clock.getStepCount(), t.steps);
            EXPECT_EQ(clock.getDroppedSeconds(), 0);
            if (jitter == 0 || c.hz == 60) {
                // A display at the step rate gets one step a frame even when its frames wobble:
                // never none then two, which the player would see as a stutter.
                EXPECT_EQ(t.fewest, c.fewest);
                EXPECT_EQ(t.most, c.most);
            } else {
                // The longest interval's worth of steps, plus one for the time carried over.
                EXPECT_LE(t.most, static_cast<int>(60 / c.hz * (1 + 2 * jitter)) + 1);
            }
        }
}

TEST(FixedStepClock, MissedFramesAreMadeUpWithinTheSameSecond) {
    for (double hz : {60.0, 144.0}) {
        SCOPED_TRACE(hz);
        FixedStepClock clock(kNanos);
        const Tally t = play(clock, frames(hz, 10, 0.2, 7));
        EXPECT_NEAR(static_cast<double>(t.steps), 600, 1);
        EXPECT_LE(t.most, 3);
    }
}

TEST(FixedStepClock, AStallRunsAtMostTheCapAndDropsTheRest) {
    FixedStepClock clock(kNanos, 60, 5);
    EXPECT_EQ(clock.advance(kNanos / 60), 1);
    EXPECT_EQ(clock.advance(3 * kNanos), 5) << "a three-second stall";
    EXPECT_NEAR(clock.getDroppedSeconds(), 3 - 5.0 / 60, 0.01);
    // Afterwards the display's frames get their one step each again, from the half step in hand.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(clock.advance(kNanos / 60), 1) << i;
    // Even an absurd stall neither overflows nor runs more than the cap.
    EXPECT_EQ(clock.advance(UINT64_MAX / 2), 5);
    EXPECT_EQ(clock.getStepCount(), 21u);
}

TEST(FixedStepClock, ResetForgetsTheTimeGatheredSoFar) {
    FixedStepClock clock(kNanos);
    const uint64_t ms = kNanos / 1000;
    EXPECT_EQ(clock.advance(8 * ms), 0);  // with the half step in hand, 16.3 ms gathered
    clock.reset();
    EXPECT_EQ(clock.advance(8 * ms), 0) << "back to half a step in hand";
    EXPECT_EQ(clock.advance(1 * ms), 1);
    EXPECT_DOUBLE_EQ(clock.getStepSeconds(), 1.0 / 60);
}
