#include "Utils/RandomHelper.h"

#include <cstdlib>

#ifndef HAVE_ARC4RANDOM
#include <unistd.h>
#endif

#include "engine/base/Log.h"

namespace {
// PCG32 (XSH-RR): small, fast, and the same sequence on every compiler and platform, which a
// replay recorded on one machine and watched on another needs.
class Pcg32 {
public:
    void seed(uint64_t s) {
        state = 0;
        next();
        state += s;
        next();
    }
    uint32_t next() {
        const uint64_t old = state;
        state = old * 6364136223846793005ull + kIncrement;
        const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

private:
    static constexpr uint64_t kIncrement = 1442695040888963407ull;
    uint64_t state = 0;
};

std::function<uint32_t()> g_source;
std::function<uint64_t()> g_seedSource;
std::function<std::optional<uint64_t>()> g_runSeedSource;
Pcg32 g_generator;
uint64_t g_seed = 0;
bool g_seeded = false;
bool g_reportedBadRange = false;

#ifdef HAVE_ARC4RANDOM
uint32_t systemRandom() { return arc4random(); }
#else
// Without arc4random (the web's C library) the system's entropy is read a block at a time.
uint32_t systemRandom() {
    thread_local uint32_t block[64];  // getentropy's most per call
    thread_local size_t left = 0;
    if (left == 0) {
        if (getentropy(block, sizeof block) != 0) {
            // No entropy source at all: play on with a plain generator rather than stop.
            static bool reported = false;
            if (!reported) engine::log("getentropy failed; random choices fall back to rand()");
            reported = true;
            return static_cast<uint32_t>(std::rand()) << 16 ^ static_cast<uint32_t>(std::rand());
        }
        left = sizeof block / sizeof block[0];
    }
    return block[--left];
}
#endif

uint32_t nextRandom() {
    if (g_source) return g_source();
    if (!g_seeded) RandomHelper::seedRun(RandomHelper::makeSeed());
    return g_generator.next();
}
}  // namespace

int RandomHelper::getRandInt(int min, int max) {
    if (max <= min) {
        // A level row with too little total weight lands here every draw: say it once.
        if (!g_reportedBadRange) {
            g_reportedBadRange = true;
            ENGINE_ASSERT(max > min, "max > min");
        }
        return min;
    }
    // Unsigned arithmetic keeps the widest ranges defined; range 0 means all 2^32 values.
    uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
    uint32_t r = nextRandom();
    if (range != 0) r %= range;
    return static_cast<int>(static_cast<uint32_t>(min) + r);
}

void RandomHelper::seedRun(uint64_t seed) {
    g_seed = seed;
    g_seeded = true;
    g_generator.seed(seed);
}

uint64_t RandomHelper::getRunSeed() {
    if (!g_seeded) seedRun(makeSeed());
    return g_seed;
}

uint64_t RandomHelper::makeSeed() {
    if (g_seedSource) return g_seedSource();
    return (static_cast<uint64_t>(systemRandom()) << 32) | systemRandom();
}

void RandomHelper::setSeedSource(std::function<uint64_t()> source) { g_seedSource = std::move(source); }

uint64_t RandomHelper::makeRunSeed() {
    if (g_runSeedSource)
        if (std::optional<uint64_t> seed = g_runSeedSource()) return *seed;
    return makeSeed();
}

void RandomHelper::setRunSeedSource(std::function<std::optional<uint64_t>()> source) {
    g_runSeedSource = std::move(source);
}

std::optional<uint64_t> RandomHelper::parseSeed(const std::string& hex) {
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    return std::strtoull(hex.c_str(), nullptr, 16);
}

void RandomHelper::setSource(std::function<uint32_t()> source) { g_source = std::move(source); }
