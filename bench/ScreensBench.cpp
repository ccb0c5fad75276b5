#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Screens/ClearLayer.h"
#include "Screens/PauseLayer.h"
#include "Screens/TitleLayer.h"
#include "Utils/GameViewHelper.h"
#include "engine/core/Director.h"
#include "engine/resources/SpriteFrameCache.h"

using namespace engine;

namespace {
// The director on a phone-sized frame with the game's resources; settings and host calls kept
// out of the user's folder.
void setUpScreens() {
    GameViewHelper::resetForTests();
    Director* d = benchGame("screens-bench");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("help_gameimage.plist");
    d->runWithScene(Scene::create());
}

// Building a screen and its first frame: its sheet, labels and menus, entering, and the
// previous screen's sheet going. It happens under a fade, so it must fit in a frame or two.
template <class Make>
void openScreen(benchmark::State& state, Make make) {
    setUpScreens();
    auto* d = Director::getInstance();
    for (auto _ : state) {
        d->replaceScene(make());
        d->mainLoop(1.0f / 60);
    }
    d->replaceScene(Scene::create());
    d->mainLoop(1.0f / 60);
}

void BM_OpenTitle(benchmark::State& state) {
    openScreen(state, [] { return RefPtr<Scene>(TitleLayer::scene()); });
}

void BM_OpenResult(benchmark::State& state) {
    openScreen(state, [] { return ClearLayer::sceneWithResult(GameMode::Normal, 1234); });
}

// The pause screen opens over a frozen run, and closes again.
void BM_OpenPause(benchmark::State& state) {
    setUpScreens();
    Scene* scene = Director::getInstance()->getRunningScene();
    for (auto _ : state) {
        auto pause = PauseLayer::create(nullptr, false);
        scene->addChild(pause, 303, 303);
        Director::getInstance()->mainLoop(1.0f / 60);
        pause->removeFromParent();
    }
}
}  // namespace

BENCHMARK(BM_OpenTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPause)->Unit(benchmark::kMillisecond);
