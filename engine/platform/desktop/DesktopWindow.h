#pragma once
#include <optional>

#include "engine/base/Math.h"
#include "engine/platform/desktop/WindowState.h"

struct SDL_Window;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;

namespace engine::desktop {

// The player's window: resizable, opened where it was last closed (kept on a display that is
// there now), full screen on the desktop's resolution at F11 or Alt+Enter.
class DesktopWindow {
public:
    DesktopWindow() = default;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;
    ~DesktopWindow();

    // `size` in screen points when nothing is remembered. False with SDL's error.
    bool open(const char* title, int width, int height, const std::optional<WindowState>& remembered);
    SDL_Window* get() const { return window_; }

    static bool isFullscreenToggle(const SDL_KeyboardEvent& key);
    void toggleFullscreen();
    // Follows moves and resizes, so the windowed place survives a spell of full screen.
    void handle(const SDL_WindowEvent& e);
    WindowState getState() const;

    // A mouse position (screen points within the window) in the drawing's pixels, which differ
    // on high-density displays.
    Vec2 toPixels(float x, float y) const;

private:
    void remember();
    SDL_Window* window_ = nullptr;
    ScreenRect windowed_;
};

}  // namespace engine::desktop
