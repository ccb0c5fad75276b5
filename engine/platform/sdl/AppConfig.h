#pragma once
#include <string>

#include "engine/base/Math.h"

namespace engine::sdl {

// How the game names itself to the platform layer; the engine holds no game name.
struct AppConfig {
    std::string title;         // the window's title
    std::string organisation;  // with dataFolder, names the user's data folder (settings,
    std::string dataFolder;    // captures): SDL's preference path for the pair
    std::string command;       // the installed command: the desktop player's usage and messages
    // The frame, in pixels, that a player lays the game out on when it is told no size (a
    // desktop window keeps its shape): the game's art canvas.
    Size frame;
    // The bars beside or above a picture that does not fill its window.
    Color4B barColor{0, 0, 0, 255};
};

}  // namespace engine::sdl
