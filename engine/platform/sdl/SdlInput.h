#pragma once
#include <SDL.h>

#include "engine/base/Math.h"
#include "engine/core/Application.h"
#include "engine/platform/sdl/WindowHost.h"

namespace engine::sdl {

// Turns SDL's events into the engine's touches, keys and lifecycle calls. Mouse (left button)
// and fingers are touches; Space and Enter are a tap at the centre (down now, up after the
// next frame); Escape and the phone's back button are the back key. A minimised window and SDL's
// app events (a phone's activity) are reported to the app's lifecycle, which pairs them.
class SdlInput {
public:
    // `window` maps mouse positions (null: no window, so no mouse); a `host` maps them instead
    // and sees every event first.
    SdlInput(Application& app, SDL_Window* window, WindowHost* host = nullptr)
        : app_(app), window_(window), host_(host) {}

    // False when the event asks to quit.
    bool handle(const SDL_Event& e);
    // After a frame was stepped: key taps pressed before it are released.
    void frameDone();

private:
    Vec2 mouseToDesign(int x, int y) const;

    Application& app_;
    SDL_Window* window_;
    WindowHost* host_;
    bool mouseDown_ = false, keyTapDown_ = false;
};

}  // namespace engine::sdl
