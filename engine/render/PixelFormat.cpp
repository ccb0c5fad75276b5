/*
 * Makes an RGBA32 copy of a surface, by hand for two common layouts and through SDL for the
 * others. Both paths return a new surface that the caller owns, or null on failure, and leave the
 * source as it was.
 */
#include "engine/render/PixelFormat.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace engine {

SDL_Surface* convertToRgba32(SDL_Surface* source) {
    if (!source) return nullptr;
    const Uint32 from = source->format->format;
    // A colour key has to be turned into alpha and a lockable surface locked before its pixels are
    // read; the loop below does neither, so both go to SDL.
    const bool copied = (from == SDL_PIXELFORMAT_ARGB8888 || from == SDL_PIXELFORMAT_RGB24) &&
                        !SDL_HasColorKey(source) && !SDL_MUSTLOCK(source);
    if (!copied) return SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, source->w, source->h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    for (int y = 0; y < source->h; ++y) {
        // Rows are found by pitch, as they may be padded beyond width times pixel size.
        const auto* in = static_cast<const uint8_t*>(source->pixels) + static_cast<size_t>(y) * source->pitch;
        auto* row = static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch;
        for (int x = 0; x < source->w; ++x, row += 4) {
            if (from == SDL_PIXELFORMAT_RGB24) {
                // Bytes R, G, B in memory, as RGBA32's are R, G, B, A.
                std::memcpy(row, in + 3 * x, 3);
                row[3] = 0xFF;
            } else {
                uint32_t argb;
                std::memcpy(&argb, in + 4 * x, 4);
                // ARGB8888 is one 32-bit number, so shifts find its channels in either byte order:
                // 0x80FF4020 is written as FF, 40, 20, 80.
                row[0] = static_cast<uint8_t>(argb >> 16);
                row[1] = static_cast<uint8_t>(argb >> 8);
                row[2] = static_cast<uint8_t>(argb);
                row[3] = static_cast<uint8_t>(argb >> 24);
            }
        }
    }
    // As SDL's conversion leaves it: blending where both formats have alpha.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    // SDL gives a new surface with alpha the blend mode, so for RGB24 it has to be set back to
    // none.
    if (from == SDL_PIXELFORMAT_ARGB8888) mode = SDL_BLENDMODE_BLEND;
    SDL_SetSurfaceBlendMode(out, mode);
    return out;
}

}  // namespace engine
