#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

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

// Callgrind counts only the measured frames when the benchmarks run under it with
// --collect-atstart=no (instructions a frame = Ir / iterations).
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_TOGGLE_COLLECT() ((void)0)
#endif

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
        if (hashes) {
            mix(vertices.data(), vertices.size_bytes());
            mix(indices.data(), indices.size_bytes());
            mix(&mode, sizeof mode);
        }
        inner_.drawBatch(texture, mode, vertices, indices);
    }
    void end() override { inner_.end(); }
    bool saveLastFrame(const std::string& path) override { return inner_.saveLastFrame(path); }
    bool drawsPixels() const override { return inner_.drawsPixels(); }
    uint64_t batches = 0, triangles = 0;
    // FNV-1a over every vertex, index and blend mode handed on, when asked for: a change that
    // should draw the same leaves it as it was.
    bool hashes = false;
    uint64_t hash = 1469598103934665603ull;

private:
    void mix(const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    }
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
GameScene* startRun(Size pixels = {640, 960}) {
    engine::setLogQuiet(true);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Director::resetInstance();
    SpriteFrameCache::getInstance()->removeAllSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    FileUtils::getInstance()->setWritablePath((std::filesystem::temp_directory_path() / "ring-bench").string());
    Director::getInstance()->setView(View::create("bench", pixels));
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

// A run in progress held on the wire with the wire pulsing, tapped every kTapEvery frames (the
// jump, its sound, the touch dispatch), after a warm-up: pools filled, the first pieces gone by.
class HeldRun {
public:
    static constexpr int kTapEvery = 30;

    HeldRun(RenderTarget& inner, uint32_t seed, Size pixels = {640, 960}) : draws_(seed), target(inner) {
        RandomHelper::setSource([this] { return static_cast<uint32_t>(draws_()); });
        GameScene* game = startRun(pixels);
        if (!game) return;
        game_ = game;
        layer_ = game->getGameLayer();
        layer_->getPlayer()->setGravity(0);
        Director::getInstance()->setRenderTarget(&target);
        layer_->getLine()->startScaling(0.5f, 1.5f, 1, 1, 0);
        for (int i = 0; i < 600; ++i) step();
        target.batches = target.triangles = 0;
    }
    ~HeldRun() {
        Director::getInstance()->setRenderTarget(nullptr);
        RandomHelper::setSource({});
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    bool started() const { return game_ != nullptr; }
    bool alive() const { return game_ && !game_->getIsGameOver(); }
    // One frame; true when a tap began in it.
    bool step() {
        holdRingOnWire(layer_);
        if (!layer_->getLine()->getIsScaling() && !layer_->getLine()->getIsBlinking())
            layer_->getLine()->startScaling(0.5f, 1.5f, 1, 1, 0);
        auto* events = Director::getInstance()->getEventDispatcher();
        const Size win = Director::getInstance()->getWinSize();
        const Vec2 at{win.width / 2, win.height / 2};
        const bool tapped = frames_ % kTapEvery == 0;
        if (tapped) events->dispatchTouch(TouchPhase::Began, 0, at);
        if (frames_ % kTapEvery == 4) events->dispatchTouch(TouchPhase::Ended, 0, at);
        // By now the last tap's sound has ended in real time; these frames go by faster than
        // the mix plays, and would fill every channel.
        if (frames_ % kTapEvery == kTapEvery - 1) AudioEngine::getInstance()->stopAllEffects();
        ++frames_;
        frame();
        return tapped;
    }

private:
    std::mt19937 draws_;
    GameScene* game_ = nullptr;
    GameLayer* layer_ = nullptr;
    long frames_ = 0;

public:
    CountingTarget target;
};

// Whole frames of a run in progress (world update, score label, visit, batching, the target's
// drawing, a tap every half second); counters are per frame, allocs_tap per frame with a tap.

void playingFrames(benchmark::State& state, RenderTarget& inner) {
    HeldRun run(inner, 7);
    if (!run.started()) {
        state.SkipWithError("could not start a run");
        return;
    }
    uint64_t allocations = 0, tapAllocations = 0, tapFrames = 0;
    BENCH_TOGGLE_COLLECT();
    for (auto _ : state) {
        const uint64_t before = heapAllocations();
        const bool tapped = run.step();
        const uint64_t made = heapAllocations() - before;
        allocations += made;
        if (tapped) {
            tapAllocations += made;
            ++tapFrames;
        }
    }
    BENCH_TOGGLE_COLLECT();
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(allocations) / frames;
    state.counters["allocs_tap"] = tapFrames ? static_cast<double>(tapAllocations) / static_cast<double>(tapFrames) : 0;
    state.counters["batches"] = static_cast<double>(run.target.batches) / frames;
    state.counters["triangles"] = static_cast<double>(run.target.triangles) / frames;
    state.counters["alive"] = run.alive() ? 1 : 0;
}

// The most triangles any one frame hands the target, over 6000 frames of the seed's course;
// the budget holds for every frame, not on average. The label is a hash of all the geometry of
// those frames: equal on two builds, they drew the same.
void BM_PlayingFrameMaxTriangles(benchmark::State& state) {
    NullTarget null({640, 960});
    uint64_t most = 0, over = 0, frames = 0, all = 0, hashOut = 0;
    for (auto _ : state) {
        HeldRun run(null, static_cast<uint32_t>(state.range(0)));
        if (!run.started()) {
            state.SkipWithError("could not start a run");
            return;
        }
        run.target.hashes = true;
        for (int i = 0; i < 6000; ++i) {
            const uint64_t before = run.target.triangles;
            run.step();
            const uint64_t t = run.target.triangles - before;
            most = std::max(most, t);
            over += t > 400;
            all += t;
            ++frames;
        }
        hashOut = run.target.hash;
    }
    state.counters["max_triangles"] = static_cast<double>(most);
    state.counters["mean_triangles"] = static_cast<double>(all) / static_cast<double>(frames);
    state.counters["over_400"] = static_cast<double>(over) / static_cast<double>(frames);
    state.SetLabel("geometry " + std::to_string(hashOut));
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

// The floor of a frame: the game's own batches of the same frames, recorded, then replayed with
// plain SDL calls (textures uploaded once, a blend mode and SDL_RenderGeometryRaw a batch) into a
// renderer of the same kind and size. A ratio near 1 leaves nothing for the game to gain there.
class RecordingTarget : public RenderTarget {
public:
    struct Batch {
        Texture* texture;
        BlendMode mode;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
    };
    struct Frame {
        std::optional<Color4B> clear;
        std::vector<Batch> batches;
    };
    explicit RecordingTarget(RenderTarget& inner) : inner_(inner) {}
    Size getPixelSize() const override { return inner_.getPixelSize(); }
    void begin(std::optional<Color4B> clear) override {
        if (recording) frames.push_back({clear, {}});
        inner_.begin(clear);
    }
    void drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                   std::span<const int> indices) override {
        if (recording && !frames.empty())
            frames.back().batches.push_back(
                {texture, mode, {vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}});
        inner_.drawBatch(texture, mode, vertices, indices);
    }
    void end() override { inner_.end(); }
    bool saveLastFrame(const std::string& path) override { return inner_.saveLastFrame(path); }
    bool drawsPixels() const override { return inner_.drawsPixels(); }
    bool recording = false;
    std::vector<Frame> frames;

private:
    RenderTarget& inner_;
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Makes a GL rasteriser finish what it was given (a window of SDL's offscreen driver is never
// shown, so presenting alone leaves the work undone).
void finish(SDL_Renderer* r) {
    uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

void replayFloor(SDL_Renderer* r, bool software,
                 std::unordered_map<Texture*, std::pair<SDL_Texture*, unsigned>>& textures,
                 const RecordingTarget::Frame& frame, bool window) {
    if (frame.clear) {
        SDL_SetRenderDrawColor(r, frame.clear->r, frame.clear->g, frame.clear->b, frame.clear->a);
        SDL_RenderClear(r);
    }
    for (const RecordingTarget::Batch& b : frame.batches) {
        auto& [tex, version] = textures[b.texture];
        // A texture whose pixels changed is uploaded again, as the game's target does.
        if (tex && b.texture && version != b.texture->getVersion()) {
            SDL_DestroyTexture(tex);
            tex = nullptr;
        }
        if (!tex && b.texture && b.texture->getSurface()) {
            version = b.texture->getVersion();
            SDL_Surface* src = b.texture->getSurface();
            SDL_Surface* same = software ? SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            tex = SDL_CreateTextureFromSurface(r, same ? same : src);
            if (same) SDL_FreeSurface(same);
            if (tex && b.texture->isSmooth()) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
        const SDL_BlendMode bm = b.mode == BlendMode::Additive ? SDL_BLENDMODE_ADD
                                 : b.mode == BlendMode::Opaque ? SDL_BLENDMODE_NONE
                                                               : SDL_BLENDMODE_BLEND;
        if (tex) SDL_SetTextureBlendMode(tex, bm);
        SDL_SetRenderDrawBlendMode(r, bm);
        const Vertex* v = b.vertices.data();
        SDL_RenderGeometryRaw(r, tex, &v->pos.x, sizeof(Vertex), reinterpret_cast<const SDL_Color*>(&v->color),
                              sizeof(Vertex), &v->uv.x, sizeof(Vertex), static_cast<int>(b.vertices.size()),
                              b.indices.data(), static_cast<int>(b.indices.size()), sizeof(int));
    }
    if (window) {
        SDL_RenderPresent(r);
        finish(r);
    } else {
        SDL_RenderFlush(r);
    }
}

// Arguments: target (0 offscreen software, 1 GL window of SDL's offscreen video driver), width,
// height. Each round plays 60 frames of a held run into the target (recorded on the way), then
// replays them as the floor; process CPU time for both (the rasteriser's threads included) and
// the wall clock's ratio beside it.
void BM_PlayingFrameFloorRatio(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    SDL_Window* sdlWindow = nullptr;
    std::unique_ptr<SdlTarget> target;
    if (window) {
        if (SDL_VideoInit("offscreen") != 0) {
            state.SkipWithError("no offscreen video driver");
            return;
        }
        sdlWindow = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_OPENGL);
        if (sdlWindow) target = SdlTarget::createForWindow(sdlWindow, false);
    } else {
        target = SdlTarget::createOffscreen(w, h);
    }
    if (!target) {
        state.SkipWithError("no target");
    } else {
        RecordingTarget recorder(*target);
        HeldRun run(recorder, 7, {static_cast<float>(w), static_cast<float>(h)});
        std::unordered_map<Texture*, std::pair<SDL_Texture*, unsigned>> textures;
        double game = 0, floor = 0, gameWall = 0, floorWall = 0;
        long frames = 0;
        if (!run.started()) state.SkipWithError("could not start a run");
        auto playGame = [&] {
            recorder.frames.clear();
            recorder.recording = true;
            const auto w0 = std::chrono::steady_clock::now();
            const double t0 = processSeconds();
            for (int i = 0; i < 60; ++i) {
                run.step();
                if (window) finish(target->getSdlRenderer());
            }
            game += processSeconds() - t0;
            gameWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            recorder.recording = false;
            frames += 60;
        };
        std::vector<RecordingTarget::Frame> recorded;
        auto playFloor = [&] {
            const auto w0 = std::chrono::steady_clock::now();
            const double t0 = processSeconds();
            for (const auto& f : recorded) replayFloor(target->getSdlRenderer(), !window, textures, f, window);
            floor += processSeconds() - t0;
            floorWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        };
        // The warm-up's frames may still wait for the rasteriser (nothing read them back), and
        // each side's first frames compile shader variants and upload textures: one round
        // settles all that before anything is counted. Unsettled, the first round's game took
        // six times a steady one and put the GL window at 1.4-2x its floor.
        if (window && run.started()) finish(target->getSdlRenderer());
        if (run.started()) {
            playGame();
            recorded = recorder.frames;
            playFloor();
            game = floor = gameWall = floorWall = 0;
            frames = 0;
        }
        // Each round the floor replays the very frames the game has just drawn. (Rounds that let
        // the floor go first replayed the round before's frames instead; the wire's pulse takes
        // two rounds, so the floor only ever saw the thin half of it.)
        for (auto _ : state) {
            if (!run.started()) break;
            playGame();
            recorded = recorder.frames;
            playFloor();
        }
        for (auto& [texture, copy] : textures) SDL_DestroyTexture(copy.first);
        if (frames > 0) {
            state.counters["game_ms"] = game * 1000 / static_cast<double>(frames);
            state.counters["floor_ms"] = floor * 1000 / static_cast<double>(frames);  // as many frames
            state.counters["ratio"] = floor > 0 ? game / floor : 0;
            state.counters["ratio_wall"] = floorWall > 0 ? gameWall / floorWall : 0;
        }
    }
    target.reset();
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    if (window) SDL_VideoQuit();
}
}  // namespace

// Fixed lengths of play, so every build plays the same stretch of the same course.
BENCHMARK(BM_PlayingFrameNull)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_PlayingFrameMaxTriangles)->DenseRange(1, 8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingFrameOffscreen)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PlayingFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(600)->MeasureProcessCPUTime();
BENCHMARK(BM_PlayingFrameFloorRatio)
    ->ArgsProduct({{0, 1}, {640}, {960}})
    ->Args({0, 1080, 2340})
    ->Args({1, 1080, 2340})
    ->Args({0, 1440, 3200})
    ->Args({1, 1440, 3200})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
