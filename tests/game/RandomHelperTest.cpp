/*
 * Pins down how RandomHelper turns raw 32-bit values into ranged integers, and where those values
 * and the run seeds come from. getRandInt() draws from a source that a test can replace, seedRun()
 * makes the sequence repeatable, and makeSeed() has a replaceable seed source of its own. Both
 * sources are process-wide, so the fixture puts the defaults back after each of its tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Utils/RandomHelper.h"
#include "engine/base/Log.h"

namespace {

class RandomHelperTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Tests install lambdas that capture their locals by reference, so none may stay installed
        // once the test body has returned.
        RandomHelper::setSource({});
        RandomHelper::setSeedSource({});
    }
};

struct ModuloCase {
    int min, max;
    uint32_t raw;
    int expected;
};

TEST_F(RandomHelperTest, MapsSourceValueByModuloOfRange) {
    // Expected is min + raw % (max - min + 1): [-5, 5] holds 11 values, so raw 11 leaves 0 and
    // lands on -5. The count needs more than 32 bits, as the full int range holds 2^32 values.
    const ModuloCase cases[] = {
        {0, 99, 0xFFFFFFFFu, 95},  // 4294967295 % 100
        {0, 99, 100, 0},
        {-5, 5, 10, 5},
        {-5, 5, 11, -5},  // wraps to the low end
        {10, 11, 3, 11},
        {INT_MIN, INT_MAX, 5, INT_MIN + 5},  // all 2^32 values: no modulo by zero
        {INT_MIN, INT_MAX, 0xFFFFFFFFu, INT_MAX},
        {-2, INT_MAX, 0, -2},
    };
    for (const auto& c : cases) {
        int calls = 0;
        RandomHelper::setSource([&] {
            ++calls;
            return c.raw;
        });
        EXPECT_EQ(RandomHelper::getRandInt(c.min, c.max), c.expected)
            << "[" << c.min << ", " << c.max << "] raw " << c.raw;
        // A second value taken for one draw would shift all later draws of a seeded run.
        EXPECT_EQ(calls, 1) << "one source value per draw";
    }
}

TEST_F(RandomHelperTest, DefaultSourceCoversWholeRangeEvenly) {
    int ones = 0;
    // For 4000 fair draws the standard deviation is sqrt(4000) / 2, about 31.6, which is what the
    // band of 300 below is measured against.
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        int v = RandomHelper::getRandInt(0, 1);
        ASSERT_TRUE(v == 0 || v == 1) << v;
        ones += v;
    }
    // Nine standard deviations either side: a working generator never leaves this band.
    EXPECT_GT(ones, draws / 2 - 300);
    EXPECT_LT(ones, draws / 2 + 300);

    std::set<int> seen;
    for (int i = 0; i < draws; ++i) {
        int v = RandomHelper::getRandInt(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 11u);
}

TEST_F(RandomHelperTest, EmptySourceRestoresTheDefault) {
    RandomHelper::setSource([] { return 7u; });
    EXPECT_EQ(RandomHelper::getRandInt(0, 99), 7);
    RandomHelper::setSource({});
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(RandomHelper::getRandInt(0, 99));
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(RandomHelperTest, ARunsSeedGivesItsDrawsOnEveryMachine) {
    // Replays recorded anywhere hold only the seed: these draws must never change.
    RandomHelper::seedRun(0x5eed0f2026ull);
    EXPECT_EQ(RandomHelper::getRunSeed(), 0x5eed0f2026ull);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(RandomHelper::getRandInt(0, 99));
    EXPECT_EQ(draws, (std::vector<int>{1, 39, 61, 98, 75, 53, 25, 89}));
    // The ninth value whole (0x7cf77447), over the full range that starts at INT_MIN.
    EXPECT_EQ(RandomHelper::getRandInt(INT_MIN, INT_MAX), static_cast<int>(0xfcf77447u));

    RandomHelper::seedRun(0x5eed0f2026ull);
    // Nine values have been used up by now, so getting the first one again shows a restart.
    EXPECT_EQ(RandomHelper::getRandInt(0, 99), 1) << "seeding again starts over";
    RandomHelper::seedRun(0x5eed0f2027ull);
    std::vector<int> other;
    for (int i = 0; i < 8; ++i) other.push_back(RandomHelper::getRandInt(0, 99));
    EXPECT_NE(other, draws);
}

TEST_F(RandomHelperTest, SeedsComeFromTheSystemUnlessAToolHandsThemOut) {
    std::set<uint64_t> seeds;
    for (int i = 0; i < 50; ++i) seeds.insert(RandomHelper::makeSeed());
    EXPECT_EQ(seeds.size(), 50u) << "two runs of the game draw different sequences";
    // The set is sorted, so rbegin() is the largest seed; 32-bit seeds could never pass 2^40.
    EXPECT_GT(*seeds.rbegin(), uint64_t{1} << 40) << "all 64 bits are drawn";
    uint64_t next = 100;
    RandomHelper::setSeedSource([&] { return next++; });
    EXPECT_EQ(RandomHelper::makeSeed(), 100u);
    EXPECT_EQ(RandomHelper::makeSeed(), 101u);
}

TEST(RandomHelperSeedText, TakesSixteenHexDigitsAndNothingElse) {
    // The prefix, space and sign cases are 16 characters long, so a length check alone would let
    // them through: each character has to be a hex digit, in either letter case.
    const struct {
        const char* text;
        std::optional<uint64_t> seed;
    } cases[] = {
        {"000000005eed0006", 0x5eed0006ull},
        {"FFFFFFFFFFFFFFFF", ~uint64_t{0}},
        {"2e262799117C8EBF", 0x2e262799117c8ebfull},
        {"5eed0006", std::nullopt},           // short: a seed is always written whole
        {"000000005eed00060", std::nullopt},  // 17 digits
        {"0x00005eed000006", std::nullopt},
        {"00000000 5eed006", std::nullopt},
        {"-00000005eed0006", std::nullopt},  // strtoull alone would take the sign
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RandomHelper::parseSeed(c.text), c.seed) << '"' << c.text << '"';
}

// The once-per-process report needs a fresh process: the threadsafe style re-runs this test
// alone in a child.
TEST(RandomHelperDeathTest, ReversedOrEmptyRangeReturnsMinAndReportsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the result: 100 if a call returned something other than min or
    // drew from the source, else the number of reports. Three bad ranges must give exactly 1; the
    // empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            engine::setLogQuiet(true);
            int reports = 0;
            engine::setLogSink([&](const std::string& line) {
                if (line == "Assert failed: max > min") ++reports;
            });
            int sourceCalls = 0;
            RandomHelper::setSource([&] {
                ++sourceCalls;
                return 12345u;
            });
            bool allMin = RandomHelper::getRandInt(0, 0) == 0 && RandomHelper::getRandInt(5, -3) == 5 &&
                          RandomHelper::getRandInt(INT_MAX, INT_MIN) == INT_MAX;
            std::exit(allMin && sourceCalls == 0 ? reports : 100);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
