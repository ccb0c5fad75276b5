#include "Utils/RandomHelper.h"

#include <cstdlib>

#include "engine/base/Log.h"

namespace {
std::function<uint32_t()> g_source;
bool g_reportedBadRange = false;

uint32_t nextRandom() { return g_source ? g_source() : arc4random(); }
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
