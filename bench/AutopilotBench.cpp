#include <benchmark/benchmark.h>

#include <random>
#include <vector>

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
    bool getIsGameStart() const override { return started; }
    bool getIsGameOver() const override { return over; }
    GameLayer* layer = nullptr;
    int starts = 0;
    bool started = false, over = false;
};

// Frames of the shipped course played by the autopilot: the world's frame and the pilot's look,
// plan and tap, drawing included (into no target). The cost of playing is the difference from a
// frame of the world alone (WorldBench).
void BM_AutopilotPlayingFrame(benchmark::State& state) {
    Director* d = benchGame("ring-bench");
    std::mt19937 draws(1);
    RandomHelper::setSource([&] { return static_cast<uint32_t>(draws()); });
    Level::clearLevels();
    GameLayer::setCourseFile("data/ring_levels.tmx");

    auto scene = create<HostScene>();
    auto layer = GameLayer::create();
    scene->layer = layer;
    scene->addChild(layer, 1, 1);
    d->runWithScene(scene);
    auto pilot = Autopilot::create();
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
    RandomHelper::setSource({});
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

} // namespace

BENCHMARK(BM_AutopilotPlayingFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorridorSolve)->Arg(90)->Arg(300)->Unit(benchmark::kMicrosecond);
