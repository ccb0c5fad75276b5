#pragma once
#include "engine/core/Application.h"
#include "engine/platform/sdl/AppConfig.h"

namespace engine::web {

// Runs the application in the page's canvas (element id "canvas"), for the browser's main loop.
//
// The data folder's files are kept in the browser's persistent storage (IndexedDB): they are
// loaded into the folder before start-up and written back, all in one transaction, after every
// flush of the settings store. A storage that is refused or full costs one log line; the game
// goes on in memory. The canvas keeps its CSS size from the page and gets a backing store of that size times the
// device pixel ratio. The page going hidden is the background (the store flushed), shown again
// the foreground. The browser's back navigation is the back key. Audio, which browsers hold until
// a gesture, is let go on the first tap or key, and that tap still reaches the game.
//
// Resources are read from `resourceRoot` (the page's preloaded package). Returns at once; the
// browser then calls the loop once per animation frame for the life of the page.
void runInPage(Application& app, const sdl::AppConfig& config, const char* resourceRoot);

// For tests and tools, before runInPage: each animation frame runs this many game steps,
// however long the frame took (0, the default: the steps real time gives).
void setStepsPerFrame(int steps);

}  // namespace engine::web
