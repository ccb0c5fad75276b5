/*
 * Tests a double against its range before casting it to int or float, so NaN, the infinities and
 * oversized numbers never reach a cast. The int converters share one test and differ in what a
 * failure yields: a fallback, the nearer bound or nothing. A failure also goes through one
 * reporting helper, while a value that passes is silent.
 */
#include "engine/base/CheckedNumber.h"

#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"

namespace engine {
namespace {
// Compared as doubles before any conversion, so the cast that follows is always defined.
bool truncatedInRange(double value, int min, int max, int& out) {
    if (!std::isfinite(value)) return false;
    const double t = std::trunc(value);
    // The bounds apply to the truncated number: with min 0 and max 10, both -0.9 and 10.9 pass, as
    // 0 and 10.
    if (t < min || t > max) return false;
    out = static_cast<int>(t);
    return true;
}

void report(const NumberSource& from, double value, double min, double max, const std::string& outcome) {
    log("%s: \"%s\" is %.15g, outside %.15g to %.15g; %s", from.file.c_str(), from.key.c_str(), value, min, max,
        outcome.c_str());
}

std::string usingValue(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "using %.15g", v);
    return buf;
}
}  // namespace

int checkedInt(double value, int min, int max, int fallback, const NumberSource& from) {
    int out;
    if (truncatedInRange(value, min, max, out)) return out;
    report(from, value, min, max, usingValue(fallback));
    return fallback;
}

int clampedInt(double value, int min, int max, const NumberSource& from) {
    int out;
    if (truncatedInRange(value, min, max, out)) return out;
    // NaN compares false with max and so ends at min.
    out = value > max ? max : min;
    report(from, value, min, max, usingValue(out));
    return out;
}

std::optional<int> requiredInt(double value, int min, int max, const NumberSource& from, const char* outcome) {
    int out;
    if (truncatedInRange(value, min, max, out)) return out;
    report(from, value, min, max, outcome);
    return std::nullopt;
}

float checkedFloat(double value, float min, float max, float fallback, const NumberSource& from) {
    if (std::isfinite(value) && value >= min && value <= max) return static_cast<float>(value);
    report(from, value, min, max, usingValue(fallback));
    return fallback;
}

}  // namespace engine
