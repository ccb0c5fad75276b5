#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace engine::desktop {

struct Tap {
    long frame = 0;
    std::optional<Vec2> at;  // design points; the window's centre when absent
};

// Command-line options of the desktop player.
struct PlayerOptions {
    bool headless = false;
    int width = 0, height = 0;              // frame size in pixels; 0: the default
    int windowWidth = 0, windowHeight = 0;  // headless: the frame fitted into a window this size
    long frames = -1;                       // run this many frames at a fixed 1/60 s, then exit
    bool realTime = false;                  // headless: each frame waits for its time, as a display would
    std::string screenshot;                 // PNG of the last frame
    std::vector<Tap> taps;
    std::string dataDir, resourceDir;
    bool help = false;
    bool version = false;
    bool verbose = false;  // the engine's debug lines on stderr
};

// An option of the game's own. "--name" with no value: the player sets *value when it is given.
// With `text` set it is "--name VALUE" (`argument` names the value in the usage): the
// player stores the value there, and sets *value too if given.
struct PlayerFlag {
    std::string name;
    std::string help;
    bool* value = nullptr;
    std::string* text = nullptr;
    std::string argument = "VALUE";
};

// False with a message for a bad option; `flags` are the game's options besides the player's.
bool parsePlayerOptions(const std::vector<std::string>& args, PlayerOptions& out, std::string& error,
                        const std::vector<PlayerFlag>& flags = {});
// The usage text, its first line naming the command.
std::string playerUsage(const std::string& command, const std::vector<PlayerFlag>& flags = {});

}  // namespace engine::desktop
