#pragma once
#include <vector>

#include "engine/core/Application.h"
#include "engine/platform/desktop/PlayerOptions.h"
#include "engine/platform/sdl/AppConfig.h"

namespace engine::desktop {

// What the game tells the desktop player: its names and its own command-line flags.
struct PlayerConfig {
    sdl::AppConfig app;
    std::vector<PlayerFlag> flags;
    std::string version;  // what --version prints after the command's name
};

// Hosts the application: a window fitted to the display with real input and a 60 fps clock
// (the SDL loop), or headless with a fixed dt, injected taps and screenshots. Returns the
// process exit code.
int runPlayer(Application& app, const PlayerConfig& config, int argc, char** argv);

// The options the player was started with.
const PlayerOptions& currentOptions();

}  // namespace engine::desktop
