#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// A display's frames as the platform loop sees them, for driving the fixed-step clock without
// one: the counter (nanoseconds) at each frame over `seconds` of real time. Jitter moves each
// frame's time by up to that fraction of the interval either way (the loop wakes a little early
// or late, the frames stay where vsync puts them); every `skipEvery`-th frame is missed (a busy
// browser). The last frame lands on `seconds` exactly.
namespace fake_display {
constexpr uint64_t kTicksPerSecond = 1000000000;

inline std::vector<uint64_t> frames(double hz, double seconds, double jitter, int skipEvery = 0) {
    std::mt19937 noise(static_cast<uint32_t>(hz * 1000 + jitter * 100));
    std::uniform_real_distribution<double> spread(-jitter, jitter);
    std::vector<uint64_t> times;
    const long count = std::lround(hz * seconds);
    for (long k = 1; k <= count; ++k) {
        if (skipEvery && k % skipEvery == 0 && k != count) continue;
        const double t = (static_cast<double>(k) + (k == count ? 0 : spread(noise))) / hz;
        times.push_back(static_cast<uint64_t>(std::llround(t * kTicksPerSecond)));
    }
    return times;
}
}  // namespace fake_display
