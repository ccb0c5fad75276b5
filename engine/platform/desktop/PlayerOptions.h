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
    int width = 0, height = 0;  // frame size in pixels; 0: the default
    int windowWidth = 0, windowHeight = 0;  // headless: the frame fitted into a window this size
    long frames = -1;           // run this many frames at a fixed 1/60 s, then exit
    std::string screenshot;     // PNG of the last frame
    std::vector<Tap> taps;
    std::string dataDir, resourceDir;
    bool autoplay = false;
    bool help = false;
};

// False with a message for a bad option.
bool parsePlayerOptions(const std::vector<std::string>& args, PlayerOptions& out, std::string& error);
const char* playerUsage();

} // namespace engine::desktop
