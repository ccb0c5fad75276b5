#include "Utils/RandomHelper.h"

#include <cstdlib>

#ifndef HAVE_ARC4RANDOM
#include <unistd.h>
#endif

#include "engine/base/Log.h"

namespace {
std::function<uint32_t()> g_source;
bool g_reportedBadRange = false;

#ifdef HAVE_ARC4RANDOM
uint32_t systemRandom() { return arc4random(); }
#else
// Without arc4random (the web's C library) the system's entropy is read a block at a time.
uint32_t systemRandom() {
    thread_local uint32_t block[64]; // getentropy's most per call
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

uint32_t nextRandom() { return g_source ? g_source() : systemRandom(); }
} // namespace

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

void RandomHelper::setSource(std::function<uint32_t()> source) { g_source = std::move(source); }
