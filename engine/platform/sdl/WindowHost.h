#pragma once
#include <SDL.h>

#include "engine/base/Math.h"

namespace engine::sdl {

// What a desktop window adds to the shared loop's input; phones and the web have none.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // A mouse or finger position in the window (screen points, y down) in design points.
    virtual Vec2 toDesign(float x, float y) const = 0;
    // Sees every event first; true when it took the event (full-screen keys, focus, moves).
    virtual bool handle(const SDL_Event& e) = 0;
};

}  // namespace engine::sdl
