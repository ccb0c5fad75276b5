#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Every random choice of the game goes through here. A run draws from a small generator seeded
// for that run, so that its seed and its taps are enough to play it again; the seed itself comes
// from the system's strong source. Tests may replace the source outright.
class RandomHelper {
public:
    RandomHelper() = delete;

    // An integer in [min, max], both inclusive. Expects max > min; otherwise returns min and
    // reports the misuse once per process.
    static int getRandInt(int min, int max);

    // Starts the draws of a run from this seed; the same seed gives the same draws everywhere.
    static void seedRun(uint64_t seed);
    // The seed the draws started from (one from makeSeed() if no run has seeded them yet).
    static uint64_t getRunSeed();
    // A fresh seed: from the seed source if one is set, else from the system's strong source
    // (arc4random, or getentropy where the C library has none).
    static uint64_t makeSeed();
    // Tools that play a reproducible series of runs hand out the seeds; empty: the system.
    static void setSeedSource(std::function<uint64_t()> source);
    // The seed of a new run (not of a watched one): the run-seed source's when it has one (a host
    // that plays for a world ranking hands out a ticket's seed), else makeSeed().
    static uint64_t makeRunSeed();
    static void setRunSeedSource(std::function<std::optional<uint64_t>()> source);
    // A seed as a ticket and a replay write it, 16 hex digits; none for any other text.
    static std::optional<uint64_t> parseSeed(const std::string& hex);

    // Replaces the source of uniform 32-bit values (tests feed fixed sequences); while set, the
    // run's seed plays no part. An empty function goes back to the seeded generator.
    static void setSource(std::function<uint32_t()> source);
};
