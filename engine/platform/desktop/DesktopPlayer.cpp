#include "engine/platform/desktop/DesktopPlayer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/View.h"
#include "engine/render/RenderTarget.h"
#include "engine/resources/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/storage/SettingsStore.h"

namespace engine::desktop {
namespace {
PlayerOptions g_options;
// A frame that took longer than this (a dragged window, a debugger stop) counts as this long,
// so the game never jumps far ahead at once.
constexpr double kMaxFrameTime = 1.0 / 20;
constexpr int kMouseTouchId = 0;
constexpr int kKeyTouchId = 1000;

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[4096];
    std::string dir = getcwd(buf, sizeof buf) ? buf : ".";
    return dir + "/" + path;
}

Vec2 centre() {
    Size s = Director::getInstance()->getWinSize();
    return {s.width / 2, s.height / 2};
}

void flushSettings() { SettingsStore::getInstance()->flush(); }

int startFailed() {
    std::fprintf(stderr, "player: the game could not start; the log above says why\n");
    return 1;
}

void shutdown() {
    flushSettings();
    Director::resetInstance();
    AudioEngine::shutdown();
    TTF_Quit();
    SDL_Quit();
}

// Phones report the lifecycle through SDL's app events, which must be seen in the filter.
int lifecycleFilter(void* userdata, SDL_Event* e) {
    auto* app = static_cast<Application*>(userdata);
    if (e->type == SDL_APP_WILLENTERBACKGROUND) {
        app->applicationDidEnterBackground();
        flushSettings();
        return 0;
    }
    if (e->type == SDL_APP_DIDENTERFOREGROUND) {
        app->applicationWillEnterForeground();
        return 0;
    }
    return 1;
}

int runHeadless(Application& app, const PlayerOptions& o) {
    int w = o.width ? o.width : 640, h = o.height ? o.height : 960;
    std::unique_ptr<SdlTarget> offscreen(SdlTarget::createOffscreen(w, h));
    if (!offscreen) {
        std::fprintf(stderr, "player: cannot create an offscreen surface of %dx%d\n", w, h);
        return 1;
    }
    Director* d = Director::getInstance();
    d->setView(View::create("headless", Size(static_cast<float>(w), static_cast<float>(h))));
    if (!app.applicationDidFinishLaunching()) return startFailed();
    long frames = o.frames >= 0 ? o.frames : 600;
    const float dt = 1.0f / 60;
    struct Release {
        long frame;
        Vec2 at;
    };
    std::vector<Release> releases;
    bool shotWritten = false;
    for (long f = 0; f < frames; ++f) {
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        // A tap goes down on its frame and up on the next.
        for (auto it = releases.begin(); it != releases.end();) {
            if (it->frame == f) {
                events->dispatchTouch(TouchPhase::Ended, kMouseTouchId, it->at);
                it = releases.erase(it);
            } else {
                ++it;
            }
        }
        for (const Tap& t : o.taps)
            if (t.frame == f) {
                Vec2 p = t.at.value_or(centre());
                events->dispatchTouch(TouchPhase::Began, kMouseTouchId, p);
                releases.push_back({f + 1, p});
            }
        if (f == frames - 1 && !o.screenshot.empty()) {
            d->captureScreen([&shotWritten](bool ok, const std::string&) { shotWritten = ok; },
                             absolutePath(o.screenshot));
        }
        // Pixels cost tens of milliseconds at this size: draw them only for captured frames.
        d->setRenderTarget(d->hasPendingCapture() ? offscreen.get() : nullptr);
        d->mainLoop(dt);
        if (d->isEndRequested()) break;
    }
    d->setRenderTarget(nullptr);
    offscreen.reset();
    if (!o.screenshot.empty() && !shotWritten) {
        std::fprintf(stderr, "player: could not write the screenshot %s\n", absolutePath(o.screenshot).c_str());
        return 1;
    }
    return 0;
}
} // namespace

const PlayerOptions& currentOptions() { return g_options; }

int runPlayer(Application& app, int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!parsePlayerOptions(args, g_options, error)) {
        std::fprintf(stderr, "player: %s\n%s", error.c_str(), playerUsage());
        return 2;
    }
    const PlayerOptions& o = g_options;
    if (o.help) {
        std::printf("%s", playerUsage());
        return 0;
    }
    if (!o.resourceDir.empty()) FileUtils::getInstance()->setResourceRoot(o.resourceDir);
    if (!o.dataDir.empty()) FileUtils::getInstance()->setWritablePath(o.dataDir);
    if (TTF_Init() != 0) log("Fonts unavailable: %s", TTF_GetError());

    if (o.headless) {
        int rc = runHeadless(app, o);
        shutdown();
        return rc;
    }

    // Without a display SDL may still start a driver that shows nothing; only take one the
    // user asked for.
    const char* driver = nullptr;
    // Taken before SDL_Quit, which clears SDL's error.
    std::string why;
    bool initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (initialised) {
        driver = SDL_GetCurrentVideoDriver();
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        bool real = driver && (std::string(driver) == "x11" || std::string(driver) == "wayland");
        if (!real && !(requested && *requested)) {
            why = std::string("no X11 or Wayland display; the video driver would be ") + (driver ? driver : "none");
            SDL_Quit();
            initialised = false;
        }
    } else {
        why = SDL_GetError();
        if (why.empty()) why = "SDL's video could not start and gave no reason";
    }
    if (!initialised) {
        std::fprintf(stderr,
                     "player: no display (%s); run headless instead: --headless [--frames N] "
                     "[--screenshot PATH] [--tap FRAME[@X,Y]] [--size WxH] [--data-dir DIR]\n",
                     why.c_str());
        return 1;
    }
    int winW = o.width, winH = o.height;
    if (!winW) {
        SDL_Rect usable{0, 0, 640, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        winH = std::min(960, static_cast<int>(usable.h * 0.9));
        winW = winH * 2 / 3;
    }
    SDL_Window* window = SDL_CreateWindow("Ring", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                          SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "player: cannot open a window (%s); try --headless\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::unique_ptr<SdlTarget> target(SdlTarget::createForWindow(window, true));
    if (!target) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    Director* d = Director::getInstance();
    d->setView(View::create("desktop", target->getPixelSize()));
    d->setRenderTarget(target.get());
    SDL_SetEventFilter(lifecycleFilter, &app);
    if (!app.applicationDidFinishLaunching()) {
        d->setRenderTarget(nullptr);
        shutdown();
        target.reset();
        SDL_DestroyWindow(window);
        return startFailed();
    }

    auto toDesign = [&](int x, int y) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        Size s = Director::getInstance()->getWinSize();
        return Vec2(x * s.width / ww, (1.0f - static_cast<float>(y) / wh) * s.height);
    };
    bool quit = false, mouseDown = false, keyTapPending = false, minimized = false;
    Uint64 freq = SDL_GetPerformanceFrequency(), last = SDL_GetPerformanceCounter();
    while (!quit) {
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        if (keyTapPending) {
            events->dispatchTouch(TouchPhase::Ended, kKeyTouchId, centre());
            keyTapPending = false;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown = true;
                events->dispatchTouch(TouchPhase::Began, kMouseTouchId, toDesign(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
                events->dispatchTouch(TouchPhase::Moved, kMouseTouchId, toDesign(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
                mouseDown = false;
                events->dispatchTouch(TouchPhase::Ended, kMouseTouchId, toDesign(e.button.x, e.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Size s = Director::getInstance()->getWinSize();
                Vec2 p(e.tfinger.x * s.width, (1 - e.tfinger.y) * s.height);
                TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                              : e.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                         : TouchPhase::Moved;
                events->dispatchTouch(ph, 1 + static_cast<int>(e.tfinger.fingerId & 0xffff), p);
                break;
            }
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_RETURN) {
                    events->dispatchTouch(TouchPhase::Began, kKeyTouchId, centre());
                    keyTapPending = true;
                } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                    events->dispatchKey(KeyCode::Back, true);
                }
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    events->dispatchKey(KeyCode::Back, false);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimized) {
                    minimized = true;
                    app.applicationDidEnterBackground();
                    flushSettings();
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           minimized) {
                    minimized = false;
                    app.applicationWillEnterForeground();
                    last = SDL_GetPerformanceCounter();
                }
                break;
            default: break;
            }
        }
        if (quit || d->isEndRequested()) break;
        Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = static_cast<double>(now - last) / freq;
        double interval = d->getAnimationInterval();
        // Faster displays still get 60 frames a second; vsync paces the rest.
        if (!d->isAnimating() || elapsed < interval - 0.0015) {
            SDL_Delay(1);
            continue;
        }
        last = now;
        d->mainLoop(static_cast<float>(std::min(elapsed, kMaxFrameTime)));
    }
    d->setRenderTarget(nullptr);
    shutdown();
    target.reset();
    SDL_DestroyWindow(window);
    return 0;
}

} // namespace engine::desktop
