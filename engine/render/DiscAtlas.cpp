#include "engine/render/DiscAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

const DiscAtlas& DiscAtlas::get() {
    // Never destroyed: the texture would tell render targets of its death after theirs.
    static const DiscAtlas* atlas = new DiscAtlas();
    return *atlas;
}

DiscAtlas::DiscAtlas() {
    constexpr int kMargin = 1;  // transparent, so the rim's last partial pixels are never cut
    constexpr int kWidth = 512;
    auto radius = [](int i) { return 0.5f * static_cast<float>(i + 1); };
    auto side = [&](int i) { return static_cast<int>(std::ceil(radius(i) * 2)) + 2 * kMargin; };
    // Shelves from the smallest disc up, each as high as its last (largest) disc.
    struct Place {
        int x, y;
    };
    Place places[kDiscs];
    int x = 0, y = 0, shelf = 0;
    for (int i = 0; i < kDiscs; ++i) {
        if (x + side(i) > kWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        places[i] = {x, y};
        x += side(i);
        shelf = std::max(shelf, side(i));
    }
    const int height = y + shelf;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_FillRect(s, nullptr, 0);
    const float w = kWidth, h = static_cast<float>(height);
    for (int i = 0; i < kDiscs; ++i) {
        const int n = side(i);
        const float centre = static_cast<float>(n) / 2, r = radius(i);
        for (int py = 0; py < n; ++py) {
            auto* row = static_cast<uint8_t*>(s->pixels) + (places[i].y + py) * s->pitch + places[i].x * 4;
            for (int px = 0; px < n; ++px) {
                // Coverage of the pixel from its centre's distance to the rim: a one-pixel ramp.
                const float dx = static_cast<float>(px) + 0.5f - centre, dy = static_cast<float>(py) + 0.5f - centre;
                const float cover = std::clamp(r + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                uint8_t* p = row + px * 4;
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(std::lround(cover * 255));
            }
        }
        cells_[i].uvMin = {static_cast<float>(places[i].x) / w, static_cast<float>(places[i].y) / h};
        cells_[i].uvMax = {static_cast<float>(places[i].x + n) / w, static_cast<float>(places[i].y + n) / h};
        cells_[i].halfPerRadius = centre / r;
    }
    const Cell& big = cells_[kDiscs - 1];
    solid_ = {(big.uvMin.x + big.uvMax.x) / 2, (big.uvMin.y + big.uvMax.y) / 2};
    texture_ = Texture::createWithSurface(s);
}

const DiscAtlas::Cell& DiscAtlas::cellFor(float pixelRadius) const {
    const int i = roundNonNegative(std::clamp(pixelRadius * 2, 0.0f, 2.0f * kDiscs)) - 1;
    return cells_[std::clamp(i, 0, kDiscs - 1)];
}

}  // namespace engine
