#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "Game/GameLayer.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
// A wire of n points in a zigzag, as long as the course's wires get.
std::vector<Vec2> zigzag(int n) {
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i) points.emplace_back(static_cast<float>(i) * 40 - 40, (i % 2) ? 20.0f : -20.0f);
    return points;
}

// One frame of the run without drawing: background, ring, wire, copy, trim, extend, both tests.
void BM_GameLayerFrame(benchmark::State& state) {
    benchGame("ring-bench");
    GameLayer::setCourseFile("data/ring_levels.tmx");
    auto scene = Scene::create();
    auto layer = GameLayer::create();
    scene->addChild(layer, 1, 1);
    Director::getInstance()->runWithScene(scene);
    // The ring held still where the wire passes; the frame's cost does not depend on it.
    layer->getPlayer()->setGravity(0);
    for (auto _ : state) {
        state.PauseTiming();
        layer->getLine()->setPolylinePoints(zigzag(static_cast<int>(state.range(0))));
        layer->getLine()->setPositionX(0);
        state.ResumeTiming();
        layer->update(1.0f / 60);
    }
}

// The collision test alone on a wire of n points.
void BM_CollisionTest(benchmark::State& state) {
    benchGame("ring-bench");
    auto layer = GameLayer::create();
    const auto points = zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(layer->checkCollision(points));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A frame of a width pulse: every bar and joint dot laid out again.
void BM_WireLayoutWhileScaling(benchmark::State& state) {
    benchGame("ring-bench");
    auto line = LineObject::create();
    line->setPolylinePoints(zigzag(static_cast<int>(state.range(0))));
    line->startScaling(0.5f, 1.5f, 1, 1, 0);
    for (auto _ : state) line->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK(BM_GameLayerFrame)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionTest)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WireLayoutWhileScaling)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);
