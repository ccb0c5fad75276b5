/*
 * Feeds numbers as they might stand in data files to the checked conversions and compares both the
 * result and the log line. Outside the range, checkedInt and checkedFloat give a fallback,
 * clampedInt the nearer end and requiredInt no value, each with one line in the log. Value's own
 * conversions instead saturate at the limits of the target type. The fixture's sink collects the
 * lines for counting and exact comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/CheckedNumber.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

using namespace engine;

namespace {
class CheckedNumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    // The sink captures this fixture, so it is taken out before the fixture goes.
    void TearDown() override { setLogSink(nullptr); }
    std::vector<std::string> logLines;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST_F(CheckedNumberTest, IntegersInRangeAreTruncatedAndTheRestFallBackWithOneLine) {
    // Integers are truncated before they are compared with the range: 10000.5 becomes 10000 and
    // passes, 10001 does not. The rows beyond int and NaN matter because casting such a double to
    // int is undefined, so they must be caught while still a double. NaN has no nearer end and
    // clamps to the lower one.
    const struct {
        double value;
        int checked, clamped;  // with range 0..10000, fallback 7
        bool inRange;
    } cases[] = {
        {0, 0, 0, true},
        {41.9, 41, 41, true},
        {-0.9, 0, 0, true},  // truncates to 0, inside
        {10000.5, 10000, 10000, true},
        {-1, 7, 0, false},
        {10001, 7, 10000, false},
        {4223726857.0, 7, 10000, false},
        {1e300, 7, 10000, false},
        {-1e300, 7, 0, false},
        {kInf, 7, 10000, false},
        {-kInf, 7, 0, false},
        {kNaN, 7, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        logLines.clear();
        EXPECT_EQ(checkedInt(c.value, 0, 10000, 7, {"list.plist", "count"}), c.checked);
        EXPECT_EQ(clampedInt(c.value, 0, 10000, {"list.plist", "count"}), c.clamped);
        std::optional<int> required = requiredInt(c.value, 0, 10000, {"list.plist", "count"}, "refused");
        EXPECT_EQ(required.has_value(), c.inRange);
        if (required) {
            EXPECT_EQ(*required, c.checked);
        }
        // Each of the three calls logs its own refusal, so a bad value gives three lines and a
        // good one none.
        EXPECT_EQ(logLines.size(), c.inRange ? 0u : 3u);
    }
}

TEST_F(CheckedNumberTest, TheLineNamesFileKeyValueAndWhatIsUsedInstead) {
    checkedInt(4223726857.0, 0, 10000, 5, {"ParticleSystem: \"a.plist\"", "maxParticles"});
    requiredInt(1e20, 1, 3, {"SpriteFrameCache: \"s.plist\"", "format"}, "the sheet is not loaded");
    checkedFloat(1e10, -1000000, 1000000, 0, {"Level table t.csv, column 2", "level1"});
    ASSERT_EQ(logLines.size(), 3u);
    // Large values are written so that they can be found in the file: all ten digits here rather
    // than a rounded form.
    EXPECT_EQ(logLines[0], "ParticleSystem: \"a.plist\": \"maxParticles\" is 4223726857, outside 0 to 10000; using 5");
    EXPECT_EQ(logLines[1],
              "SpriteFrameCache: \"s.plist\": \"format\" is 1e+20, outside 1 to 3; the sheet is not loaded");
    EXPECT_EQ(logLines[2],
              "Level table t.csv, column 2: \"level1\" is 10000000000, outside -1000000 to 1000000; using 0");
}

TEST_F(CheckedNumberTest, FloatsOutsideTheirRangeFallBack) {
    EXPECT_FLOAT_EQ(checkedFloat(30.7, 0, 100, 1, {"f", "k"}), 30.7f);
    // Floats are not truncated first, so 100.5 is outside 0 to 100, though 10000.5 passed as an
    // integer up to 10000.
    EXPECT_EQ(checkedFloat(100.5, 0, 100, 1, {"f", "k"}), 1.0f);
    EXPECT_EQ(checkedFloat(kNaN, 0, 100, 1, {"f", "k"}), 1.0f);
    EXPECT_EQ(checkedFloat(-kInf, -100, 100, 2, {"f", "k"}), 2.0f);
    // The first call was in range and logged nothing; the other three gave a line each.
    EXPECT_EQ(logLines.size(), 3u);
}

TEST(ValueConversion, NumbersBeyondTheTargetSaturateAndNaNReadsAsZero) {
    // 4223726857 fits a long long but not an int, so only asInt saturates; 1e20 is beyond both.
    // Fractions are cut towards zero, -12.7 to -12.
    const struct {
        double value;
        int asInt;
        long long asLongLong;
    } cases[] = {
        {4223726857.0, std::numeric_limits<int>::max(), 4223726857LL},
        {-4223726857.0, std::numeric_limits<int>::min(), -4223726857LL},
        {1e20, std::numeric_limits<int>::max(), std::numeric_limits<long long>::max()},
        {-1e20, std::numeric_limits<int>::min(), std::numeric_limits<long long>::min()},
        {kNaN, 0, 0},
        {-12.7, -12, -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Value(c.value).asInt(), c.asInt);
        EXPECT_EQ(Value(c.value).asLongLong(), c.asLongLong);
    }
}
