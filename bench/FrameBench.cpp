#include <benchmark/benchmark.h>

#include <memory>

#include <SDL.h>
#include "BenchSupport.h"
#include "Platform/GameApp.h"

#include "engine/core/Director.h"
#include "engine/platform/desktop/WindowFit.h"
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

namespace {
// A frame that asks for a clear, drawn fitted into a GL window (SDL's offscreen video driver:
// OpenGL on Mesa's software rasteriser, no X needed): the picture the size of the window, and a
// 2:3 picture in a taller window with bars. Time is the process's CPU, the rasteriser included.
void BM_FittedClearWindow(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Size frame = state.range(2) ? Size(640, 960) : Size(static_cast<float>(w), static_cast<float>(h));
    if (SDL_VideoInit("offscreen") != 0) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_OPENGL);
    std::unique_ptr<SdlTarget> target(window ? SdlTarget::createForWindow(window, false) : nullptr);
    if (!target) {
        state.SkipWithError("no window renderer");
    } else {
        desktop::FittedTarget fitted(*target, frame, GameApp::platformConfig().barColor);
        for (auto _ : state) {
            fitted.begin(Color4B{10, 20, 30, 255});
            // Reading a pixel back makes the rasteriser finish the frame (a window of this driver
            // is never shown, so presenting alone leaves the work undone).
            uint32_t pixel = 0;
            const SDL_Rect one{w / 2, h / 2, 1, 1};
            SDL_RenderReadPixels(target->getSdlRenderer(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
            fitted.end();
            benchmark::DoNotOptimize(pixel);
        }
    }
    target.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_VideoQuit();
}
}  // namespace

BENCHMARK(BM_FittedClearWindow)
    ->Args({1440, 3200, 0})
    ->Args({1440, 3200, 1})
    ->Iterations(200)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
