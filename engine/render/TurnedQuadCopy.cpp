#include "engine/render/TurnedQuadCopy.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
bool sameUv(const SDL_Vertex& v, float u, float w) { return v.tex_coord.x == u && v.tex_coord.y == w; }

// 90 (clockwise) or -90 when the quad shows its texture rectangle turned upright, else 0.
int turnedAngle(const SDL_Vertex* q[4]) {
    const SDL_Vertex &bl = *q[0], &br = *q[1], &tl = *q[2], &tr = *q[3];
    auto same = [](const SDL_Color& a, const SDL_Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    if (bl.position.y != br.position.y || tl.position.y != tr.position.y || bl.position.x != tl.position.x ||
        br.position.x != tr.position.x)
        return 0;
    if (bl.tex_coord.x != br.tex_coord.x || tl.tex_coord.x != tr.tex_coord.x || bl.tex_coord.y != tl.tex_coord.y ||
        br.tex_coord.y != tr.tex_coord.y || bl.tex_coord.x == tl.tex_coord.x || bl.tex_coord.y == br.tex_coord.y)
        return 0;
    if (!same(bl.color, br.color) || !same(bl.color, tl.color) || !same(bl.color, tr.color)) return 0;
    float u0 = std::min(bl.tex_coord.x, tl.tex_coord.x), u1 = std::max(bl.tex_coord.x, tl.tex_coord.x);
    float v0 = std::min(bl.tex_coord.y, br.tex_coord.y);
    const SDL_Vertex *texTopLeft = nullptr, *texTopRight = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (sameUv(*q[i], u0, v0)) texTopLeft = q[i];
        if (sameUv(*q[i], u1, v0)) texTopRight = q[i];
    }
    if (!texTopLeft || !texTopRight) return 0;
    float midX = (bl.position.x + br.position.x) / 2, midY = (bl.position.y + tl.position.y) / 2;
    bool tlLeft = texTopLeft->position.x < midX, tlTop = texTopLeft->position.y < midY;
    bool trLeft = texTopRight->position.x < midX, trTop = texTopRight->position.y < midY;
    if (tlLeft && !tlTop && trLeft && trTop) return -90;  // turned counter-clockwise to stand up
    if (!tlLeft && tlTop && !trLeft && !trTop) return 90;
    return 0;
}

void copyTurned(SDL_Renderer* r, SDL_Texture* tex, const SDL_Vertex* q[4], int angle) {
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = std::min(q[0]->tex_coord.x, q[2]->tex_coord.x), u1 = std::max(q[0]->tex_coord.x, q[2]->tex_coord.x);
    float v0 = std::min(q[0]->tex_coord.y, q[1]->tex_coord.y), v1 = std::max(q[0]->tex_coord.y, q[1]->tex_coord.y);
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)), 0, 0};
    src.w = static_cast<int>(std::lround(u1 * tw)) - src.x;
    src.h = static_cast<int>(std::lround(v1 * th)) - src.y;
    float x0 = std::min(q[0]->position.x, q[1]->position.x), x1 = std::max(q[0]->position.x, q[1]->position.x);
    float y0 = std::min(q[0]->position.y, q[2]->position.y), y1 = std::max(q[0]->position.y, q[2]->position.y);
    // The copy turns its rectangle about the centre: give it the unturned shape.
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
    SDL_FRect dst{cx - h / 2, cy - w / 2, h, w};
    const SDL_Color& c = q[0]->color;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr, SDL_FLIP_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
}
} // namespace

void renderSoftwareGeometry(SDL_Renderer* r, SDL_Texture* tex, const SDL_Vertex* sv, int vertexCount,
                            const int* indices, int indexCount, std::vector<int>& pending) {
    pending.clear();
    auto flush = [&] {
        if (!pending.empty())
            SDL_RenderGeometry(r, tex, sv, vertexCount, pending.data(), static_cast<int>(pending.size()));
        pending.clear();
    };
    const size_t n = static_cast<size_t>(indexCount);
    size_t i = 0;
    while (i + 3 <= n) {
        const int* k = &indices[i];
        if (i + 6 <= n && k[3] == k[2] && k[4] == k[1]) {
            const SDL_Vertex* q[4] = {&sv[k[0]], &sv[k[1]], &sv[k[2]], &sv[k[5]]};
            if (int angle = turnedAngle(q)) {
                flush();
                copyTurned(r, tex, q, angle);
                i += 6;
                continue;
            }
        }
        pending.insert(pending.end(), k, k + 3);
        i += 3;
    }
    flush();
}

} // namespace engine
