#pragma once
#include <cstdint>
#include <functional>

// Every random choice of the game goes through here, so that tests can replace the source.
class RandomHelper {
public:
    RandomHelper() = delete;

    // An integer in [min, max], both inclusive. Expects max > min; otherwise returns min and
    // reports the misuse once per process.
    static int getRandInt(int min, int max);

    // Replaces the source of uniform 32-bit values (tests feed fixed sequences); an empty
    // function goes back to the system's random source (arc4random, or getentropy without it).
    static void setSource(std::function<uint32_t()> source);
};
