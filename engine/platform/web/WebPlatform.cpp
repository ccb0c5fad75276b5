#include "engine/platform/web/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/platform/sdl/SdlApp.h"
#include "engine/platform/sdl/SdlLoop.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

// WebPage.js
extern "C" {
void engine_web_storage_load(const char* folder);
void engine_web_storage_save();
void engine_web_install_page_hooks();
void engine_web_first_frame_drawn();
void engine_web_start_failed(const char* reason);
}

namespace engine::web {
namespace {
constexpr const char* kCanvas = "#canvas";

struct Page {
    Application* app = nullptr;
    std::string title;
    bool storageLoaded = false, started = false, firstFrameShown = false;
    bool storageFailing = false;
    int stepsPerFrame = 0;
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlTarget> target;
    std::unique_ptr<sdl::SdlLoop> loop;
};
Page g_page;

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!g_page.loop) return 0;
    // The browser stops animation frames while hidden, so this cannot wait for the next one.
    if (Application* app = Application::getInstance())
        app->getLifecycle().report(e->hidden ? LifecycleEdge::Hidden : LifecycleEdge::Shown);
    return 0;
}

// The drawing buffer follows the canvas's CSS box (a turned phone, a resized window).
void followCanvasSize() {
    Size pixels = g_page.target->getPixelSize();
    View* view = Director::getInstance()->getView();
    if (view && pixels.width > 0 && pixels.height > 0 &&
        (pixels.width != view->getFrameSize().width || pixels.height != view->getFrameSize().height))
        Director::getInstance()->setFrameSize(pixels);
}

// The page shows why the game could not start: the last line logged on the way.
std::string g_lastLine;
bool failStart(const char* fallback) {
    setLogSink(nullptr);
    engine_web_start_failed(g_lastLine.empty() ? fallback : g_lastLine.c_str());
    return false;
}

bool start() {
    setLogSink([](const std::string& line) { g_lastLine = line; });
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    if (cssW < 1 || cssH < 1) cssW = 320, cssH = 480;
    // With a CSS size of its own and these flags, SDL makes the backing store the CSS size times
    // the device pixel ratio, and keeps it so when the page resizes.
    g_page.window =
        SDL_CreateWindow(g_page.title.c_str(), 0, 0, static_cast<int>(std::lround(cssW)),
                         static_cast<int>(std::lround(cssH)), SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!g_page.window) {
        log("cannot open the canvas: %s", SDL_GetError());
        return failStart("cannot open the canvas");
    }
    g_page.target = SdlTarget::createForWindow(g_page.window, true);
    if (!g_page.target) return failStart("cannot draw on the canvas");
    Director* d = Director::getInstance();
    d->setView(View::create(g_page.title, g_page.target->getPixelSize()));
    d->setRenderTarget(g_page.target.get());
    if (!g_page.app->applicationDidFinishLaunching()) return failStart("the game's start-up failed");
    setLogSink(nullptr);
    g_page.loop = std::make_unique<sdl::SdlLoop>(*g_page.app, g_page.window);
    g_page.loop->setStepsPerPass(g_page.stepsPerFrame);
    emscripten_set_visibilitychange_callback(nullptr, 0, visibilityChanged);
    return true;
}

void frame() {
    if (!g_page.storageLoaded) return;
    if (!g_page.started) {
        g_page.started = true;
        if (!start()) {
            emscripten_cancel_main_loop();
            return;
        }
    }
    followCanvasSize();
    sdl::SdlLoop::Pass pass = g_page.loop->runFrame();
    if (pass == sdl::SdlLoop::Pass::Drawn && !g_page.firstFrameShown) {
        g_page.firstFrameShown = true;
        engine_web_first_frame_drawn();
    }
    // A page is not closed by its game; a quit only stops the frames.
    if (pass == sdl::SdlLoop::Pass::Quit) emscripten_cancel_main_loop();
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void engine_web_storage_loaded(const char* error) {
    if (*error) log("Browser storage unavailable (%s): settings last only while the page is open", error);
    g_page.storageFailing = *error != 0;
    g_page.storageLoaded = true;
}

EMSCRIPTEN_KEEPALIVE void engine_web_storage_saved(const char* error) {
    // One line when saving starts to fail, not one for every score written after it.
    if (*error && !g_page.storageFailing) log("Browser storage refused the settings (%s): the game goes on", error);
    g_page.storageFailing = *error != 0;
}

// The page wrote a music file into the resources; 1 when the game's track started with it.
EMSCRIPTEN_KEEPALIVE int engine_web_music_arrived() { return AudioEngine::getInstance()->musicArrived() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void engine_web_back() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_AC_BACK;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        SDL_PushEvent(&e);
    }
}
}

void setStepsPerFrame(int steps) { g_page.stepsPerFrame = steps; }

void runInPage(Application& app, const sdl::AppConfig& config, const char* resourceRoot) {
    g_page.app = &app;
    g_page.title = config.title;
    FileUtils::getInstance()->setResourceRoot(resourceRoot);
    sdl::startUp(config);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("cannot start SDL: %s", SDL_GetError());
        engine_web_start_failed((std::string("cannot start SDL: ") + SDL_GetError()).c_str());
        return;
    }
    // The page fetches the music after the first frame.
    AudioEngine::getInstance()->setMusicMayComeLater(true);
    // Made before anything reads or writes it, so that the stored files are in it first.
    std::string folder = FileUtils::getInstance()->getWritablePath();
    SettingsStore::setFlushListener([] { engine_web_storage_save(); });
    engine_web_install_page_hooks();
    engine_web_storage_load(folder.c_str());
    emscripten_set_main_loop(frame, 0, 0);
}

}  // namespace engine::web
