#pragma once
#include <optional>

#include "engine/base/Math.h"
#include "engine/core/Application.h"
#include "engine/platform/desktop/WindowFit.h"
#include "engine/platform/desktop/WindowState.h"
#include "engine/platform/sdl/WindowHost.h"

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
    // Full screen by SDL's flag, or by the window manager's doing (SDL's flag then says
    // nothing: the window covers its display exactly and is not maximised).
    bool isFullscreen() const;
    bool isFullscreenByTheWindowManager() const;
    // What F11 does, decided from the window's real flags and place (never a remembered state:
    // the window manager changes full screen behind SDL's back).
    enum class FullscreenStep { Enter, Leave, LeaveTheManagers };
    static FullscreenStep nextFullscreenStep(Uint32 flags, const SDL_Rect& window, const SDL_Rect& display);
    // Follows moves and resizes, so the windowed place survives a spell of full screen.
    void handle(const SDL_WindowEvent& e);
    WindowState getState() const;

    // A mouse position (screen points within the window) in the drawing's pixels, which differ
    // on high-density displays.
    Vec2 toPixels(float x, float y) const;

private:
    void remember();
    FullscreenStep nextFullscreenStep() const;
    SDL_Window* window_ = nullptr;
    ScreenRect windowed_;
};

// The window's part in the shared loop: positions mapped through the fit, F11 and Alt+Enter,
// minimising and the focus reported to the app's lifecycle, moves and resizes remembered. Away but still
// on screen (unfocused, uncovered, resized), the frozen game is drawn again, so the pause screen
// it opened shows behind the other windows.
class DesktopWindowHost : public sdl::WindowHost {
public:
    DesktopWindowHost(DesktopWindow& window, FittedTarget& fitted, Application& app)
        : window_(window), fitted_(fitted), lifecycle_(app.getLifecycle()) {}
    Vec2 toDesign(float x, float y) const override;
    bool handle(const SDL_Event& e) override;

private:
    DesktopWindow& window_;
    FittedTarget& fitted_;
    Lifecycle& lifecycle_;
};

}  // namespace engine::desktop
