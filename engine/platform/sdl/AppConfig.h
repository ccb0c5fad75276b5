#pragma once
#include <string>

namespace engine::sdl {

// How the game names itself to the platform layer; the engine holds no game name.
struct AppConfig {
    std::string title;         // the window's title
    std::string organisation;  // with dataFolder, names the user's data folder (settings,
    std::string dataFolder;    // captures): SDL's preference path for the pair
    std::string command;       // the installed command: the desktop player's usage and messages
};

}  // namespace engine::sdl
