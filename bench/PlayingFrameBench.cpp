#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <random>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Screens/TitleLayer.h"
#include "Utils/RandomHelper.h"
#include "Utils/SoundManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/NullTarget.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Menu.h"

using namespace engine;

namespace {
// Passes every batch on to the target it wraps and counts batches and triangles.
class CountingTarget : public RenderTarget {
public:
    explicit CountingTarget(RenderTarget& inner) : inner_(inner) {}
    Size getPixelSize() const override { return inner_.getPixelSize(); }
    void begin(std::optional<Color4B> clear) override { inner_.begin(clear); }
    void drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                   std::span<const int> indices) override {
        ++batches;
        triangles += indices.size() / 3;
        inner_.drawBatch(texture, mode, vertices, indices);
    }
    void end() override { inner_.end(); }
    bool saveLastFrame(const std::string& path) override { return inner_.saveLastFrame(path); }
    bool drawsPixels() const override { return inner_.drawsPixels(); }
    uint64_t batches = 0, triangles = 0;

private:
    RenderTarget& inner_;
};

void frame() { Director::getInstance()->mainLoop(1.0f / 60); }

void tap(Vec2 p) {
    auto* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(TouchPhase::Began, 0, p);
    frame();
    events->dispatchTouch(TouchPhase::Ended, 0, p);
    frame();
}

// The real app from its start-up through the title's start button to a run in progress.
GameScene* startRun() {
    engine::setLogQuiet(true);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Director::resetInstance();
    SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    FileUtils::getInstance()->setWritablePath((std::filesystem::temp_directory_path() / "ring-bench").string());
    Director::getInstance()->setView(View::create("bench", {640, 960}));
    static GameApp app;
    app.applicationDidFinishLaunching();
    frame();
    auto* title = dynamic_cast<TitleLayer*>(Director::getInstance()->getRunningScene());
    Node* menu = title ? title->getChildByTag(TitleLayer::kTagMainMenu) : nullptr;
    Node* start = menu ? menu->getChildByTag(TitleLayer::kTagStart) : nullptr;
    if (!start) return nullptr;
    Rect box = start->getBoundingBox();
    tap(start->getParent()->convertToWorldSpace({box.getMidX(), box.getMidY()}));
    GameScene* game = nullptr;
    for (int i = 0; i < 120 && !game; ++i, frame())
        game = dynamic_cast<GameScene*>(Director::getInstance()->getRunningScene());
    if (!game) return nullptr;
    Size win = Director::getInstance()->getWinSize();
    tap({win.width / 2, win.height / 2});
    tap({win.width / 2, win.height / 2});
    return game->getIsGameStart() ? game : nullptr;
}

// The ring held on the wire where it passes under the ring, so the run never ends and the frame
// is the game's alone (no autopilot).
void holdRingOnWire(GameLayer* layer) {
    PlayerObject* ring = layer->getPlayer();
    const auto& points = layer->getLine()->getPolylinePoints();
    const float x = ring->getPositionX();
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec2 a = points[k], b = points[k + 1];
        if (a.x <= x && x <= b.x && a.x != b.x) {
            ring->setPositionY(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
            break;
        }
    }
    ring->setSpeed(0);
}

// Whole frames of a run in progress (world update, score label, visit, batching, the target's
// drawing) with the wire pulsing; counters are per frame.
void playingFrames(benchmark::State& state, RenderTarget& inner) {
    std::mt19937 draws(7);
    RandomHelper::setSource([&] { return static_cast<uint32_t>(draws()); });
    GameScene* game = startRun();
    if (!game) {
        state.SkipWithError("could not start a run");
        return;
    }
    GameLayer* layer = game->getGameLayer();
    layer->getPlayer()->setGravity(0);
    CountingTarget target(inner);
    Director::getInstance()->setRenderTarget(&target);
    // Warm-up: pools filled, the first pieces gone by, the scaling pulse running.
    layer->getLine()->startScaling(0.5f, 1.5f, 1, 1, 0);
    for (int i = 0; i < 600; ++i) {
        holdRingOnWire(layer);
        frame();
    }
    target.batches = target.triangles = 0;
    const uint64_t allocationsBefore = heapAllocations();
    for (auto _ : state) {
        holdRingOnWire(layer);
        if (!layer->getLine()->getIsScaling() && !layer->getLine()->getIsBlinking())
            layer->getLine()->startScaling(0.5f, 1.5f, 1, 1, 0);
        frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(heapAllocations() - allocationsBefore) / frames;
    state.counters["batches"] = static_cast<double>(target.batches) / frames;
    state.counters["triangles"] = static_cast<double>(target.triangles) / frames;
    state.counters["alive"] = game->getIsGameOver() ? 0 : 1;
    Director::getInstance()->setRenderTarget(nullptr);
    RandomHelper::setSource({});
}

void BM_PlayingFrameNull(benchmark::State& state) {
    NullTarget null({640, 960});
    playingFrames(state, null);
}

void BM_PlayingFrameOffscreen(benchmark::State& state) {
    std::unique_ptr<SdlTarget> offscreen(SdlTarget::createOffscreen(640, 960));
    playingFrames(state, *offscreen);
}

// The player's window (640x960, vsync asked for) through SDL's accelerated renderer: on a machine
// without a GPU that is OpenGL on Mesa's software rasteriser under a virtual X server
// (xvfb-run build/benchmarks --benchmark_filter=Window). Time is the whole process's CPU, the
// rasteriser's threads included.
void BM_PlayingFrameWindow(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
        state.SkipWithError("no X display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960, 0);
    std::unique_ptr<SdlTarget> target(window ? SdlTarget::createForWindow(window, true) : nullptr);
    if (!target) {
        state.SkipWithError("no window renderer");
    } else {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(target->getSdlRenderer(), &info);
        state.SetLabel(info.name ? info.name : "?");
        playingFrames(state, *target);
    }
    target.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Process start-up's share in the app: launch (view, preloads, sheets) to the first drawn title
// frame, nothing cached from before.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    engine::setLogQuiet(true);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FileUtils::getInstance()->setWritablePath((std::filesystem::temp_directory_path() / "ring-bench").string());
    std::unique_ptr<SdlTarget> offscreen(SdlTarget::createOffscreen(640, 960));
    for (auto _ : state) {
        state.PauseTiming();
        Director::resetInstance();
        SoundManager::destroyInstance();
        AudioEngine::shutdown();
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        Director::getInstance()->setView(View::create("bench", {640, 960}));
        state.ResumeTiming();
        GameApp app;
        app.applicationDidFinishLaunching();
        Director::getInstance()->setRenderTarget(offscreen.get());
        frame();
        Director::getInstance()->setRenderTarget(nullptr);
    }
}
}  // namespace

// Fixed lengths of play, so every build plays the same stretch of the same course.
BENCHMARK(BM_PlayingFrameNull)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_PlayingFrameOffscreen)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PlayingFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(600)->MeasureProcessCPUTime();
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
