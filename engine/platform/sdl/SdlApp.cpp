/*
 * Runs an application on SDL from start-up to exit. runFullScreen() opens the window and calls
 * runInWindow(), which makes the target and view and hands over to runLoop(). The director is
 * shared and holds the render target by plain pointer, so both ways out of runLoop() detach the
 * target and reset the director while the target's owner still has it.
 */
#include "engine/platform/sdl/SdlApp.h"

#include <SDL_ttf.h>

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/platform/sdl/SdlLoop.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace engine::sdl {

void startUp(const AppConfig& config) {
    FileUtils::getInstance()->setDataFolderName(config.organisation, config.dataFolder);
    // A failure here is logged and start-up goes on.
    if (TTF_Init() != 0) log("Fonts unavailable: %s", TTF_GetError());
    // What the game stored is written (off the game thread) whenever the app leaves the screen.
    Lifecycle::setOnLeaving([] { SettingsStore::getInstance()->commit(); });
}

void shutDown() {
    // Waits for the store's writer: the last commits are on disk before the process ends.
    SettingsStore::getInstance()->flush();
    Director::resetInstance();
    AudioEngine::shutdown();
    TTF_Quit();
    SDL_Quit();
}

int runInWindow(Application& app, SDL_Window* window) {
    auto target = SdlTarget::createForWindow(window, true);
    if (!target) return 1;
    Director* d = Director::getInstance();
    // The view takes the target's pixel size, not the window's size in screen coordinates; with
    // SDL_WINDOW_ALLOW_HIGHDPI the two can differ.
    d->setView(View::create(SDL_GetWindowTitle(window), target->getPixelSize()));
    d->setRenderTarget(target.get());
    return runLoop(app, window);
}

int runLoop(Application& app, SDL_Window* window, WindowHost* host) {
    if (!app.applicationDidFinishLaunching()) {
        // Start-up has logged why.
        Director::getInstance()->setRenderTarget(nullptr);
        Director::resetInstance();
        return 1;
    }
    SdlLoop loop(app, window, host);
    const uint64_t started = SDL_GetPerformanceCounter();
    // A Waiting pass sleeps for about a millisecond so the loop does not spin; after any other
    // pass but Quit the next one follows at once.
    for (SdlLoop::Pass pass; (pass = loop.runFrame()) != SdlLoop::Pass::Quit;)
        if (pass == SdlLoop::Pass::Waiting) SDL_Delay(1);
    Director* d = Director::getInstance();
    logDebug("player: %lu steps and %lu frames drawn in %.1f s", d->getStepCount(), d->getFrameCount(),
             static_cast<double>(SDL_GetPerformanceCounter() - started) /
                 static_cast<double>(SDL_GetPerformanceFrequency()));
    d->setRenderTarget(nullptr);
    // The scenes go before their target's textures do.
    Director::resetInstance();
    return 0;
}

int runFullScreen(Application& app, const AppConfig& config) {
    startUp(config);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("cannot start SDL: %s", SDL_GetError());
        // startUp() ran before SDL_Init, so this early exit closes the font library itself.
        TTF_Quit();
        return 1;
    }
    // Starts as the configured frame size, which stands if SDL cannot give the first display's
    // bounds.
    SDL_Rect bounds{0, 0, static_cast<int>(config.frame.width), static_cast<int>(config.frame.height)};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* window = SDL_CreateWindow(config.title.c_str(), 0, 0, bounds.w, bounds.h,
                                          SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        log("cannot open the window: %s", SDL_GetError());
        shutDown();
        return 1;
    }
    int rc = runInWindow(app, window);
    // The target went when runInWindow() returned; its window follows, ahead of the SDL_Quit() in
    // shutDown().
    SDL_DestroyWindow(window);
    shutDown();
    return rc;
}

}  // namespace engine::sdl
