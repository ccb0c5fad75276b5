#pragma once
#include <SDL.h>

#include "engine/core/Application.h"
#include "engine/platform/sdl/AppConfig.h"
#include "engine/platform/sdl/WindowHost.h"

namespace engine::sdl {

// What every SDL host does first: the data folder named after the game, the font library.
void startUp(const AppConfig& config);
// And last: the settings flushed, the director, sound and SDL closed.
void shutDown();

// Runs the application in an open window until it quits: the window's render target, the
// view, start-up, then SdlLoop's passes. Returns the process exit code; the caller still owns
// (and destroys) the window.
int runInWindow(Application& app, SDL_Window* window);
// The same once the director has its view and render target (a desktop window that fits the
// game's frame into itself): start-up, the loop with the window's `host`, the scenes dropped.
int runLoop(Application& app, SDL_Window* window, WindowHost* host = nullptr);

// A phone's whole run: SDL started, one full-screen window, runInWindow, and everything shut
// down again. SDL's phone activity reaches this through the game's SDL_main.
int runFullScreen(Application& app, const AppConfig& config);

}  // namespace engine::sdl
