#pragma once
#include "engine/core/Application.h"
#include "engine/platform/desktop/PlayerOptions.h"

namespace engine::desktop {

// Hosts the application: a window with real input and a 60 fps clock, or headless with a fixed
// dt, injected taps and screenshots. Returns the process exit code.
int runPlayer(Application& app, int argc, char** argv);

// The options the player was started with (the game reads --autoplay from here).
const PlayerOptions& currentOptions();

} // namespace engine::desktop
