#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "engine/core/Director.h"
#include "engine/render/NullTarget.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
Scene* freshDirector() {
    Director* d = benchDirector();
    FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    auto scene = Scene::create();
    d->runWithScene(scene);
    return scene;
}

// One frame (update and draw into a null target) of an emitter holding about n particles.
void BM_ParticleFrame(benchmark::State& state) {
    Scene* scene = freshDirector();
    int n = static_cast<int>(state.range(0));
    ValueMap d{{"maxParticles", n},        {"duration", -1.0},
               {"particleLifespan", 1.0},  {"angleVariance", 180.0},
               {"speed", 100.0},           {"gravityy", -200.0},
               {"startParticleSize", 8.0}, {"finishParticleSize", 2.0},
               {"startColorAlpha", 1.0},   {"textureFileName", "particle_explosion.png"}};
    auto p = ParticleSystem::createWithDictionary(d, "");
    scene->addChild(p);
    NullTarget target({640, 960});
    Director::getInstance()->setRenderTarget(&target);
    for (int i = 0; i < 90; ++i) Director::getInstance()->mainLoop(1.0f / 60);  // fill up
    for (auto _ : state) Director::getInstance()->mainLoop(1.0f / 60);
    Director::getInstance()->setRenderTarget(nullptr);
    state.counters["particles"] = static_cast<double>(p->getParticleCount());
}

// The score label's text changing every frame: one SDL_ttf render and a texture refresh.
void BM_LabelSetString(benchmark::State& state) {
    freshDirector();
    auto label = Label::createWithTTF("0m", "fonts/Mirelo_Basic.ttf", 17);
    long long i = 0;
    for (auto _ : state) label->setString(std::to_string(++i) + "m");
}

// A wire bar re-laid for a new length, as a scaling wire does for every bar every frame.
void BM_Scale9Resize(benchmark::State& state) {
    freshDirector();
    auto bar = Scale9Sprite::create("main_line_outline_1.png", Rect(5, 3, 54, 3));
    float w = 10;
    for (auto _ : state) {
        w = w > 300 ? 10 : w + 1.5f;
        bar->setContentSize({w, 20});
        benchmark::DoNotOptimize(bar->getSlices().data());
    }
}

// Loading a game sheet's frames (the texture stays cached) and dropping them again.
void BM_SheetFrames(benchmark::State& state) {
    freshDirector();
    auto* cache = SpriteFrameCache::getInstance();
    for (auto _ : state) {
        cache->addSpriteFramesWithFile("main_gameimage.plist");
        cache->removeSpriteFramesFromFile("main_gameimage.plist");
    }
}
}  // namespace

BENCHMARK(BM_ParticleFrame)->Arg(90)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelSetString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale9Resize)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SheetFrames)->Unit(benchmark::kMicrosecond);
