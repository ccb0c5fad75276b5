#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "Game/Autopilot.h"
#include "Game/GameLayer.h"
#include "Game/GameSceneInterface.h"
#include "Game/Object/Level.h"
#include "Game/RingCorridor.h"
#include "Utils/RandomHelper.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// A scene that starts the world's run on the second start tap, as the game scene does.
class HostScene : public Scene, public GameSceneInterface {
public:
    void updateScore(long long) override {}
    void gameEnd(bool) override { over = true; }
    void gameStart() override {
        if (++starts == 2 && layer) {
            started = true;
            layer->gameStart();
        }
    }
    GameLayer* layer = nullptr;
    int starts = 0;
    bool started = false, over = false;
};

// A run of the shipped course in a director, ready for the autopilot.
struct PilotedRun {
    PilotedRun() {
        d = benchGame("ring-bench");
        RandomHelper::setSource([this] { return static_cast<uint32_t>(draws()); });
        Level::clearLevels();
        GameLayer::setCourseFile("data/ring_levels.tmx");
        scene = create<HostScene>();
        layer = GameLayer::create();
        scene->layer = layer;
        scene->addChild(layer, 1, 1);
        d->runWithScene(scene);
        pilot = Autopilot::create();
    }
    ~PilotedRun() { RandomHelper::setSource({}); }
    Director* d = nullptr;
    std::mt19937 draws{1};
    RefPtr<HostScene> scene;
    RefPtr<GameLayer> layer;
    RefPtr<Autopilot> pilot;
};

// Frames of the shipped course played by the autopilot: the world's frame and the pilot's look,
// plan and tap, drawing included (into no target). The cost of playing is the difference from a
// frame of the world alone (WorldBench).
void BM_AutopilotPlayingFrame(benchmark::State& state) {
    PilotedRun run;
    Director* d = run.d;
    HostScene* scene = run.scene;
    GameLayer* layer = run.layer;
    Autopilot* pilot = run.pilot;
    pilot->attach();
    while (!scene->started) d->mainLoop(1.0f / 60);
    for (auto _ : state) {
        if (scene->over) {
            state.SkipWithError("the autopilot died");
            break;
        }
        d->mainLoop(1.0f / 60);
    }
    state.counters["metres"] = layer->getDistance();
    pilot->detach();
}

// The autopilot's own share of a playing frame: its look, plan and tap alone (timed by hand
// around it), and the heap allocations it makes, after a second of warming up.
void BM_AutopilotOwnFrame(benchmark::State& state) {
    PilotedRun run;
    while (!run.scene->started) {
        run.d->mainLoop(1.0f / 60);
        run.pilot->playFrame();
    }
    for (int i = 0; i < 60; ++i) {
        run.d->mainLoop(1.0f / 60);
        run.pilot->playFrame();
    }
    // A tap goes through the engine's touch dispatch, which allocates; counted apart.
    uint64_t allocations = 0, tapAllocations = 0;
    long frames = 0, tapFrames = 0;
    for (auto _ : state) {
        if (run.scene->over) {
            state.SkipWithError("the autopilot died");
            break;
        }
        run.d->mainLoop(1.0f / 60);
        const uint64_t before = heapAllocations();
        const int taps = run.pilot->getTapCount();
        const auto start = std::chrono::steady_clock::now();
        run.pilot->playFrame();
        const auto end = std::chrono::steady_clock::now();
        if (run.pilot->getTapCount() != taps) {
            tapAllocations += heapAllocations() - before;
            ++tapFrames;
        } else {
            allocations += heapAllocations() - before;
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["allocs"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["allocs_tap"] = tapFrames ? static_cast<double>(tapAllocations) / static_cast<double>(tapFrames) : 0;
    state.counters["metres"] = run.layer->getDistance();
}

// The planning core alone: solving a corridor of the pilot's horizon.
void BM_CorridorSolve(benchmark::State& state) {
    const RingMotion motion = RingMotion::fromPhysics(RingPhysics(), 1.0f / 60);
    std::vector<HeightSet> bands;
    for (int t = 0; t < state.range(0); ++t) {
        const float lift = static_cast<float>(t) * 0.4f;
        bands.push_back(HeightSet::of(204 + lift, 272 + lift));
    }
    for (auto _ : state) {
        Corridor c(motion, bands);
        c.solve();
        benchmark::DoNotOptimize(c.goodAfterTap(1).empty());
    }
}

}  // namespace

BENCHMARK(BM_AutopilotPlayingFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutopilotOwnFrame)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorridorSolve)->Arg(90)->Arg(300)->Unit(benchmark::kMicrosecond);
