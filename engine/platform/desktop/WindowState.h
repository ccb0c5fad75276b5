#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine::desktop {

// A rectangle of the desktop in screen coordinates (SDL's window position and size).
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScreenRect&) const = default;
};

// What the player remembers of its window between runs: where it was and how large while it
// was a window (kept while full screen too), and whether it was full screen.
struct WindowState {
    ScreenRect rect;
    bool fullscreen = false;
    bool operator==(const WindowState&) const = default;
};

// The file of the data folder that holds it.
constexpr const char* kWindowStateFile = "window.ini";

// Empty when the file is missing, or damaged (then one log line): a damaged file is ignored.
std::optional<WindowState> loadWindowState(const std::string& path);
// Writes a temporary file and renames it over the old one; false (and a log line) on failure.
bool saveWindowState(const std::string& path, const WindowState& state);

// The remembered rectangle moved, and shrunk if need be, to lie inside the display it overlaps
// most (the first display when it overlaps none): a display unplugged or made smaller since
// never leaves the window out of reach. `displays` are the displays' usable bounds; none: as is.
ScreenRect placeWithin(const ScreenRect& saved, const std::vector<ScreenRect>& displays);

}  // namespace engine::desktop
