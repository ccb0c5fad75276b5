#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/base/Math.h"

using engine::roundNonNegative;

// The renderer's rounding stands in for std::lround: the same integer for every value it gets,
// halves and the floats either side of them included.
TEST(Rounding, RoundNonNegativeAgreesWithLround) {
    for (float x : {0.0f, 0.49999997f, 0.5f, 0.50000006f, 1.5f, 2.5f, 127.5f, 254.49998f, 254.5f, 255.0f, 8388607.5f})
        EXPECT_EQ(roundNonNegative(x), std::lround(x)) << x;
    for (int k = 0; k <= 255 * 16; ++k) {
        const float x = static_cast<float>(k) / 16;
        EXPECT_EQ(roundNonNegative(x), std::lround(x)) << x;
        EXPECT_EQ(roundNonNegative(std::nextafter(x, 0.0f)), std::lround(std::nextafter(x, 0.0f))) << x;
        EXPECT_EQ(roundNonNegative(std::nextafter(x, 1e9f)), std::lround(std::nextafter(x, 1e9f))) << x;
    }
    std::mt19937 draws(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) {
        const float x = unit(draws) * 255;
        ASSERT_EQ(roundNonNegative(x), std::lround(x)) << x;
    }
}
