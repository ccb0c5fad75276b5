#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// The hit test skips the bars far from the circles; asked without a contact (as the autopilot
// asks), its answer must be that of trying every bar on every ring height, above all where a rim just grazes a bar.
// Wires of many shapes (dense waves, long steep bars, a bar of no length, a vertical one), each tried at heights every
// hundredth of a point across the whole band.
TEST(RunRules, TheHitTestWithoutContactAnswersAsTheFullOne) {
    struct Shape {
        const char* name;
        int points;
        float stepX, amplitude, period;  // a wave of bars stepX apart
    };
    const Shape shapes[] = {
        {"dense wave", 30, 2, 40, 30}, {"gentle", 8, 12, 15, 200}, {"steep", 5, 9, 120, 25}, {"flat", 3, 40, 0, 1}};
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> unit(0, 1);
    int hits = 0, misses = 0;
    for (const Shape& shape : shapes) {
        for (int variant = 0; variant < 12; ++variant) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(variant));
            std::vector<engine::Vec2> wire;
            const float phase = unit(gen) * 6.3f, x0 = 140 + unit(gen) * 20;
            for (int i = 0; i < shape.points; ++i) {
                const float x = x0 + static_cast<float>(i) * shape.stepX;
                wire.push_back({x, 300 + shape.amplitude * std::sin(phase + x / shape.period * 6.2832f)});
            }
            if (variant == 1) wire.insert(wire.begin() + 1, wire[1]);                      // a bar of no length
            if (variant == 2) wire.insert(wire.begin() + 2, {wire[1].x, wire[1].y + 25});  // a vertical one
            const float halfWidth = 2 + unit(gen) * 12, radius = 8;
            const float ringX = x0 + shape.stepX * static_cast<float>(shape.points) * unit(gen) * 0.5f;
            for (float y = 200; y < 400; y += 0.01f) {
                const engine::Vec2 circles[2] = {{ringX - 2, y + 14}, {ringX - 2, y + 70}};
                const bool full = RunRules::touchesWire(wire, circles, radius, halfWidth) ||
                                  RunRules::passesWire(wire, circles, ringX);
                ASSERT_EQ(RunRules::hitsWire(wire, circles, radius, halfWidth, ringX), full) << "at " << y;
                ++(full ? hits : misses);
            }
        }
    }
    EXPECT_GT(misses, 0) << "the heights reach clear of the wire";
    EXPECT_GT(hits, 0);
}

// The frame's hit test leaves out bars too far from the ring to touch it; its answer and its
// contact must be those of trying every bar (touchesWire, then passesWire), bit for bit, and
// above all where a rim just grazes a bar's side or end. Wires of many shapes and places (far
// from the origin too), widths from none to a wide pulse, radii, rings swept across each.
TEST(RunRules, TheFramesHitTestAnswersAndTouchesAsTryingEveryBar) {
    struct Shape {
        const char* name;
        int points;
        float x0, stepX, amplitude, period;  // a wave of bars stepX apart from x0
    };
    const Shape shapes[] = {{"dense wave", 40, 60, 2, 40, 30},
                            {"gentle", 30, 40, 12, 15, 200},
                            {"steep", 12, 100, 9, 120, 25},
                            {"flat", 4, 20, 90, 0, 1},
                            {"one long bar", 2, -3000, 6400, 30, 9e9f},
                            {"far out", 30, 2097000, 12, 60, 90}};
    const float halfWidths[] = {0, 2.5f, 10, 30};
    const float radii[] = {8, 0.5f};
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> unit(0, 1);
    auto bits = [](engine::Vec2 p) { return std::pair{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y)}; };
    int hits = 0, misses = 0;
    for (const Shape& shape : shapes) {
        for (int variant = 0; variant < 5; ++variant) {
            std::vector<engine::Vec2> wire;
            const float phase = unit(gen) * 6.3f;
            for (int i = 0; i < shape.points; ++i) {
                const float x = shape.x0 + static_cast<float>(i) * shape.stepX;
                wire.push_back({x, 300 + shape.amplitude * std::sin(phase + x / shape.period * 6.2832f)});
            }
            if (variant == 1) wire.insert(wire.begin() + 1, wire[1]);                      // a bar of no length
            if (variant == 2) wire.insert(wire.begin() + 1, {wire[1].x, wire[1].y + 25});  // a vertical one
            if (variant == 3) wire.push_back({wire.back().x - 40, wire.back().y + 30});    // turning back
            if (variant == 4) wire.insert(wire.begin() + 1, {NAN, 300});                   // a broken point
            const float span = wire.back().x - wire.front().x;
            for (float halfWidth : halfWidths) {
                for (float radius : radii) {
                    SCOPED_TRACE(std::string(shape.name) + " variant " + std::to_string(variant) + " half width " +
                                 std::to_string(halfWidth) + " radius " + std::to_string(radius));
                    for (int place = 0; place < 3; ++place) {
                        const float ringX = wire.front().x + std::min(span, 640.0f) * unit(gen);
                        for (float y = 150; y < 450; y += 0.125f) {
                            const engine::Vec2 circles[2] = {{ringX - 2, y + 14}, {ringX - 2, y + 70}};
                            engine::Vec2 fullAt(-1, -1), frameAt(-1, -1);
                            const bool full = RunRules::touchesWire(wire, circles, radius, halfWidth, &fullAt) ||
                                              RunRules::passesWire(wire, circles, ringX, &fullAt);
                            ASSERT_EQ(RunRules::hitsWire(wire, circles, radius, halfWidth, ringX, &frameAt), full)
                                << "at " << ringX << ", " << y;
                            ASSERT_EQ(bits(frameAt), bits(fullAt)) << "at " << ringX << ", " << y;
                            ++(full ? hits : misses);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(misses, 0) << "the rings pass clear of the wire";
    EXPECT_GT(hits, 0);
}
