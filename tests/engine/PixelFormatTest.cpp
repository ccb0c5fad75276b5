#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "engine/render/PixelFormat.h"

using namespace engine;

namespace {
// Each row's pixels, without the padding that ends a row.
bool samePixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const int bytes = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch,
                        static_cast<uint8_t*>(b->pixels) + y * b->pitch, bytes) != 0)
            return false;
    return true;
}
}  // namespace

// The formats copied by hand and one left to SDL, at widths whose rows end in padding (RGB24 rows
// are padded to four bytes), all against SDL's own conversion of the same random pixels.
TEST(PixelFormat, ConvertsToRgba32AsSdlDoes) {
    std::mt19937 random(7);
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGRA8888}) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{64, 2}}) {
            SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + " " + std::to_string(w) + "x" +
                         std::to_string(h));
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
            ASSERT_NE(s, nullptr);
            auto* bytes = static_cast<uint8_t*>(s->pixels);
            for (int i = 0; i < s->pitch * h; ++i) bytes[i] = static_cast<uint8_t>(random());
            SDL_Surface* ours = convertToRgba32(s);
            SDL_Surface* sdl = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            ASSERT_NE(ours, nullptr);
            ASSERT_NE(sdl, nullptr);
            EXPECT_TRUE(samePixels(ours, sdl));
            SDL_BlendMode oursMode, sdlMode;
            SDL_GetSurfaceBlendMode(ours, &oursMode);
            SDL_GetSurfaceBlendMode(sdl, &sdlMode);
            EXPECT_EQ(oursMode, sdlMode);
            EXPECT_NE(ours, s) << "a copy: the caller frees both";
            SDL_FreeSurface(ours);
            SDL_FreeSurface(sdl);
            SDL_FreeSurface(s);
        }
    }
    EXPECT_EQ(convertToRgba32(nullptr), nullptr);
}
