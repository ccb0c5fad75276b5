#pragma once
#include <SDL.h>

#include "engine/base/Math.h"

// The RGBA pixel at (x, y) of a surface in SDL_PIXELFORMAT_RGBA32, counted from the top left.
inline engine::Color4B pixelAt(SDL_Surface* s, int x, int y) {
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}
