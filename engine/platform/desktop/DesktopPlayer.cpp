#include "engine/platform/desktop/DesktopPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <thread>

#include <csignal>

#include <dlfcn.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/View.h"
#include "engine/platform/desktop/DataFolderLock.h"
#include "engine/platform/desktop/DesktopWindow.h"
#include "engine/platform/desktop/WindowFit.h"
#include "engine/platform/desktop/WindowState.h"
#include "engine/platform/sdl/SdlApp.h"
#include "engine/platform/sdl/SdlLoop.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/FileUtils.h"

namespace engine::desktop {
namespace {
PlayerOptions g_options;
std::string g_command = "player";

// One line on stderr, named by the command as the user typed it.
void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void complain(const char* format, ...) {
    std::fprintf(stderr, "%s: ", g_command.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
constexpr int kTapTouchId = 0;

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

// The frame the game is laid out for: --size, or the game's own (its art's canvas).
Size frameSize(const PlayerOptions& o, const sdl::AppConfig& app) {
    return o.width ? Size(static_cast<float>(o.width), static_cast<float>(o.height)) : app.frame;
}

// A window hears SIGTERM and SIGINT through SDL, as a quit event; the headless loop reads no
// events, so it keeps its own note of them and ends as a closed window does.
volatile std::sig_atomic_t g_stopSignal = 0;
void noteStopSignal(int signal) { g_stopSignal = signal; }

class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        // Installed before the audio starts: SDL then leaves a handler that is not the default.
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &saved_[i]);
    }
    ~StopSignals() {
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr int kSignals[2] = {SIGTERM, SIGINT};
    struct sigaction saved_[2];
};

// The sound library's own error lines (ALSA's, on a machine without a sound card: a dozen at every
// start) say nothing a player can act on; the game says in one line when it has no sound.
void ignoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

void silenceSoundLibrary() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreSoundLibraryError);
    // Kept loaded: the handler lives in the library, which SDL opens again by the same name.
}

int runHeadless(Application& app, const PlayerOptions& o, const sdl::AppConfig& config) {
    Size frame = frameSize(o, config);
    int w = o.windowWidth ? o.windowWidth : static_cast<int>(frame.width);
    int h = o.windowWidth ? o.windowHeight : static_cast<int>(frame.height);
    auto offscreen = SdlTarget::createOffscreen(w, h);
    if (!offscreen) {
        complain("cannot create an offscreen surface of %dx%d", w, h);
        return 1;
    }
    // A window of another shape than the frame: the picture fitted into it, as on the desktop.
    std::unique_ptr<FittedTarget> fitted;
    if (o.windowWidth) fitted = std::make_unique<FittedTarget>(*offscreen, frame, config.barColor);
    RenderTarget* target = fitted ? static_cast<RenderTarget*>(fitted.get()) : offscreen.get();
    Director* d = Director::getInstance();
    d->setView(View::create("headless", frame));
    StopSignals stopSignals;
    if (!app.applicationDidFinishLaunching()) {
        complain("the game could not start; the log above says why");
        return 1;
    }
    long frames = o.frames >= 0 ? o.frames : 600;
    sdl::SdlLoop loop(app, nullptr);
    struct Release {
        long frame;
        Vec2 at;
    };
    std::vector<Release> releases;
    bool shotWritten = false;
    auto captureLast = [&] {
        d->captureScreen([&shotWritten](bool ok, const std::string&) { shotWritten = ok; }, absolutePath(o.screenshot));
    };
    const auto started = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) {
        if (o.realTime) std::this_thread::sleep_until(started + std::chrono::microseconds(f * 1000000 / 60));
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        // A tap goes down on its frame and up on the next.
        for (auto it = releases.begin(); it != releases.end();) {
            if (it->frame == f) {
                events->dispatchTouch(TouchPhase::Ended, kTapTouchId, it->at);
                it = releases.erase(it);
            } else {
                ++it;
            }
        }
        for (const Tap& t : o.taps)
            if (t.frame == f) {
                Vec2 p = t.at.value_or(centre());
                events->dispatchTouch(TouchPhase::Began, kTapTouchId, p);
                releases.push_back({f + 1, p});
            }
        if (f == frames - 1 && !o.screenshot.empty()) captureLast();
        // Pixels cost tens of milliseconds at this size: draw them only for captured frames.
        d->setRenderTarget(d->hasPendingCapture() ? target : nullptr);
        loop.advanceOneStep();
        if (d->isEndRequested() || g_stopSignal) {
            // The game ended early: the screenshot shows where it stopped.
            if (f < frames - 1 && !o.screenshot.empty()) {
                captureLast();
                d->setRenderTarget(target);
                d->drawFrame();
            }
            break;
        }
    }
    d->setRenderTarget(nullptr);
    fitted.reset();
    offscreen.reset();
    if (!o.screenshot.empty() && !shotWritten) {
        complain("could not write the screenshot %s", absolutePath(o.screenshot).c_str());
        return 1;
    }
    return 0;
}
}  // namespace

const PlayerOptions& currentOptions() { return g_options; }

int runPlayer(Application& app, const PlayerConfig& config, int argc, char** argv) {
    if (!config.app.command.empty()) g_command = config.app.command;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!parsePlayerOptions(args, g_options, error, config.flags)) {
        complain("%s", error.c_str());
        std::fprintf(stderr, "%s", playerUsage(g_command, config.flags).c_str());
        return 2;
    }
    const PlayerOptions& o = g_options;
    if (o.help) {
        std::printf("%s", playerUsage(g_command, config.flags).c_str());
        return 0;
    }
    if (o.version) {
        std::printf("%s %s\n", g_command.c_str(), config.version.c_str());
        return 0;
    }
    setLogVerbose(o.verbose);
    if (!o.verbose) silenceSoundLibrary();
    FileUtils* files = FileUtils::getInstance();
    if (!o.resourceDir.empty()) files->setResourceRoot(o.resourceDir);
    if (!o.dataDir.empty()) files->setWritablePath(o.dataDir);
    // Before anything reads the store: a folder that cannot be made, or that another player
    // is using, would lose this run's scores or the other's.
    files->setDataFolderName(config.app.organisation, config.app.dataFolder);
    DataFolderLock lock;
    if (lock.acquire(files->getWritablePath(), error) != DataFolderLock::Result::Locked) {
        complain("%s", error.c_str());
        return 1;
    }
    sdl::startUp(config.app);

    if (o.headless) {
        int rc = runHeadless(app, o, config.app);
        sdl::shutDown();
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
        complain(
            "no display (%s); run headless instead: --headless [--frames N] "
            "[--screenshot PATH] [--tap FRAME[@X,Y]] [--size WxH] [--data-dir DIR]",
            why.c_str());
        sdl::shutDown();
        return 1;
    }
    int winW = o.width, winH = o.height;
    if (!winW) {
        const Size frame = frameSize(o, config.app);
        SDL_Rect usable{0, 0, static_cast<int>(frame.width), static_cast<int>(frame.height)};
        SDL_GetDisplayUsableBounds(0, &usable);
        winH = std::min(static_cast<int>(frame.height), static_cast<int>(usable.h * 0.9));
        winW = static_cast<int>(static_cast<float>(winH) * frame.width / frame.height);
    }
    // A size asked for on the command line wins over the remembered one.
    std::string stateFile = FileUtils::getInstance()->getWritablePath() + kWindowStateFile;
    auto window = std::make_unique<DesktopWindow>();
    if (!window->open(config.app.title.c_str(), winW, winH, o.width ? std::nullopt : loadWindowState(stateFile))) {
        complain("cannot open a window (%s); try --headless", SDL_GetError());
        sdl::shutDown();
        return 1;
    }
    // The game keeps the frame it was laid out for; the window shows it fitted, however sized.
    auto target = SdlTarget::createForWindow(window->get(), true);
    int rc = 1;
    if (target) {
        Size frame = frameSize(o, config.app);
        FittedTarget fitted(*target, frame, config.app.barColor);
        Director::getInstance()->setView(View::create(config.app.title, frame));
        Director::getInstance()->setRenderTarget(&fitted);
        // A paused or idle screen costs no drawing (under software GL a static pause screen took
        // three quarters of a core).
        Director::getInstance()->setSkipsUnchangedFrames(true);
        DesktopWindowHost host(*window, fitted, app);
        rc = sdl::runLoop(app, window->get(), &host);
        saveWindowState(stateFile, window->getState());
    }
    target.reset();
    window.reset();
    sdl::shutDown();
    return rc;
}

}  // namespace engine::desktop
