#pragma once
#include <SDL.h>
#include <SDL_image.h>

#include <string>

#include "engine/base/Math.h"

// The RGBA pixel at (x, y) of a surface in SDL_PIXELFORMAT_RGBA32, counted from the top left.
inline engine::Color4B pixelAt(SDL_Surface* s, int x, int y) {
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A PNG file as an RGBA surface for pixelAt, owned by the caller; null when it cannot be read.
inline SDL_Surface* loadRgba(const std::string& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return s;
}
