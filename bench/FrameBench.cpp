#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSupport.h"
#include "engine/core/Director.h"
#include "engine/render/NullTarget.h"
#include "engine/render/SdlTarget.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {
// A scene of n sprites of one 32x32 texture spread over a 640x960 frame.
void buildScene(int n) {
    Director* d = benchDirector();
    auto scene = Scene::create();
    auto tex = Texture::createSolid(32, 32, {200, 120, 40, 255});
    for (int i = 0; i < n; ++i) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(static_cast<float>((i * 37) % 320), static_cast<float>((i * 53) % 480));
        s->setRotation(static_cast<float>(i % 90));
        scene->addChild(s);
    }
    d->runWithScene(scene);
}

void BM_FrameNullTarget(benchmark::State& state) {
    buildScene(static_cast<int>(state.range(0)));
    NullTarget target({640, 960});
    Director::getInstance()->setRenderTarget(&target);
    for (auto _ : state) Director::getInstance()->mainLoop(1.0f / 60);
    Director::getInstance()->setRenderTarget(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FrameOffscreenTarget(benchmark::State& state) {
    buildScene(static_cast<int>(state.range(0)));
    auto target = SdlTarget::createOffscreen(640, 960);
    Director::getInstance()->setRenderTarget(target.get());
    for (auto _ : state) Director::getInstance()->mainLoop(1.0f / 60);
    Director::getInstance()->setRenderTarget(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK(BM_FrameNullTarget)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOffscreenTarget)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
