#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Game/CourseLoader.h"
#include "Game/GameLayer.h"
#include "Game/Object/Level.h"
#include "Game/Replay.h"

namespace {
std::string shipped(const char* name) {
    std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/../Resources/data/" + name;
}
}  // namespace

// What recording adds to building a run's world: the digests of the course and level table,
// next to reading the course itself.
static void BM_ReplayDigests(benchmark::State& state) {
    GameLayer::setCourseFile(shipped("ring_levels.tmx"));
    Level::setTableFile(shipped("ring_levels.csv"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Replay::currentCourseDigest());
        benchmark::DoNotOptimize(Replay::currentLevelsDigest());
    }
    GameLayer::setCourseFile("data/ring_levels.tmx");
    Level::setTableFile("data/ring_levels.csv");
}
BENCHMARK(BM_ReplayDigests);

static void BM_LoadShippedCourse(benchmark::State& state) {
    const std::string file = shipped("ring_levels.tmx");
    for (auto _ : state) {
        Course course;
        if (!loadCourse(file, 2.0f, course)) {
            state.SkipWithError("shipped course not readable");
            break;
        }
        benchmark::DoNotOptimize(course.start.get());
    }
}
BENCHMARK(BM_LoadShippedCourse);

// Writing a run of state.range(0) taps at its death: whole file, flushed to disk, renamed.
static void BM_SaveReplay(benchmark::State& state) {
    Replay r;
    r.courseDigest = r.levelsDigest = "fnv1a64:0123456789abcdef";
    for (long t = 0; t < state.range(0); ++t) r.taps.push_back(t * 45);
    r.distance = 300;
    r.deathStep = state.range(0) * 45 + 10;
    const auto dir = std::filesystem::temp_directory_path() / "replay-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "run.txt").string();
    for (auto _ : state)
        if (!r.save(path)) state.SkipWithError("cannot write the replay");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveReplay)->Arg(100)->Arg(1000);
