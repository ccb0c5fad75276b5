#pragma once

struct SDL_Surface;

namespace engine {

// A new copy of source in SDL_PIXELFORMAT_RGBA32 (nullptr if it cannot be made); source stays
// the caller's. The same pixels and blend mode as SDL_ConvertSurfaceFormat gives, with the orders
// the game meets (SDL_ttf's ARGB8888, RGB24 pictures) copied here: the web build's SDL keeps only
// its generic converter, several times slower.
SDL_Surface* convertToRgba32(SDL_Surface* source);

}  // namespace engine
