#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "Game/RunRules.h"

// The arithmetic of the game layer's step for the wire and the distance, run for 10^8 steps (463
// hours of play; the autopilot plays for days): the wire scrolls by exactly one step in every
// one of them, no coordinate outgrows the precision it had in the first hours, and the distance
// keeps counting. Without a moving origin the wire stops at 2^25 points (77 hours), and a float
// distance stops at 2^20 m.
TEST(RunArithmetic, AHundredMillionStepsScrollExactlyAndCount) {
    const float dt = 1.0f / 60;
    const float step = RunRules::kScrollSpeed * dt;
    const float screenWidth = 320;
    // Piece lengths with fractions a float far from the origin would round away.
    const float pieces[] = {37.5f, 211.25f, 96.125f, 143.0625f};
    std::deque<float> wire = {0, 400};  // the wire's points in its own coordinates
    float wireX = 0;                    // where the wire stands
    RunDistance distance;
    size_t next = 0;
    float largest = 0;
    long shifts = 0, wrongSteps = 0;
    const long kSteps = 100'000'000;
    for (long i = 0; i < kSteps; ++i) {
        RunRules::addDistance(distance, RunRules::kMetresPerSecond * dt);
        const float firstBefore = wire.front() + wireX;
        wireX -= step;
        if (const float shift = RunRules::originShiftFor(wireX)) {
            for (float& x : wire) x -= shift;
            wireX += shift;
            ++shifts;
        }
        if (wire.front() + wireX != firstBefore - step) ++wrongSteps;
        if (wire.size() >= 2 && wire[1] + wireX < 0) wire.pop_front();
        if (wire.back() + wireX < screenWidth + step) {
            wire.push_back(wire.back() + pieces[next++ % 4]);
            largest = std::max(largest, wire.back());
        }
    }
    EXPECT_EQ(wrongSteps, 0);
    EXPECT_EQ(shifts, static_cast<long>(kSteps * static_cast<double>(step) / RunRules::kOriginShift));
    EXPECT_LT(largest, 2 * RunRules::kOriginShift + 1000);
    EXPECT_GT(wireX, -RunRules::kOriginShift - step);
    EXPECT_LT(wire.back() + wireX, screenWidth + step + 212) << "the wire still reaches just past the screen";
    const double metres = kSteps / 30.0;
    EXPECT_NEAR(distance.getMetres(), metres, metres * 0.01);
    EXPECT_EQ(distance.getWholeMetres(), static_cast<long long>(distance.getMetres()));
}

TEST(RunArithmetic, TheDistanceCountsAsAFloatDidUntilItsFirstBlockIsFull) {
    float plain = 0;
    RunDistance distance;
    const float perStep = RunRules::kMetresPerSecond * (1.0f / 60);
    while (plain + perStep < RunRules::kDistanceBlock) {
        plain += perStep;
        RunRules::addDistance(distance, perStep);
        ASSERT_EQ(distance.part, plain);
        ASSERT_EQ(distance.blocks, 0);
    }
    RunRules::addDistance(distance, perStep);
    EXPECT_EQ(distance.blocks, static_cast<long long>(RunRules::kDistanceBlock));
    EXPECT_LT(distance.part, 1);
}
