/*
 * Sends triangles to SDL, and for the software renderer picks out quads that show their texture
 * rectangle turned by 90 degrees, so that they are drawn as rotated copies. The index list is
 * walked once: triangles outside such quads gather in a pending list, which is drawn before each
 * copy and at the end, so the drawing order holds.
 */
#include "engine/render/TurnedQuadCopy.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

// renderGeometry() hands the vertex array to SDL in place, reading its colours through a cast.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex) && offsetof(Vertex, pos) == offsetof(SDL_Vertex, position) &&
                  offsetof(Vertex, color) == offsetof(SDL_Vertex, color) &&
                  offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord),
              "Vertex must be laid out as SDL_Vertex");

void renderGeometry(SDL_Renderer* r, SDL_Texture* tex, std::span<const Vertex> v, const int* indices, int indexCount) {
    if (v.empty() || indexCount <= 0) return;
    constexpr int stride = static_cast<int>(sizeof(Vertex));
    SDL_RenderGeometryRaw(r, tex, &v[0].pos.x, stride, reinterpret_cast<const SDL_Color*>(&v[0].color), stride,
                          &v[0].uv.x, stride, static_cast<int>(v.size()), indices, indexCount, sizeof(int));
}

namespace {
bool sameUv(const Vertex& v, float u, float w) { return v.uv.x == u && v.uv.y == w; }

// 90 (clockwise) or -90 when the quad shows its texture rectangle turned upright, else 0.
int turnedAngle(const Vertex* q[4]) {
    const Vertex &bl = *q[0], &br = *q[1], &tl = *q[2], &tr = *q[3];
    if (bl.pos.y != br.pos.y || tl.pos.y != tr.pos.y || bl.pos.x != tl.pos.x || br.pos.x != tr.pos.x) return 0;
    // Along the bottom edge u must stay put while v changes; an upright quad has it the other way
    // round and is refused here.
    if (bl.uv.x != br.uv.x || tl.uv.x != tr.uv.x || bl.uv.y != tl.uv.y || br.uv.y != tr.uv.y || bl.uv.x == tl.uv.x ||
        bl.uv.y == br.uv.y)
        return 0;
    // A copy takes one tint for the whole picture, so quads with corners of different colours stay
    // triangles.
    if (!(bl.color == br.color) || !(bl.color == tl.color) || !(bl.color == tr.color)) return 0;
    float u0 = std::min(bl.uv.x, tl.uv.x), u1 = std::max(bl.uv.x, tl.uv.x);
    float v0 = std::min(bl.uv.y, br.uv.y);
    const Vertex *texTopLeft = nullptr, *texTopRight = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (sameUv(*q[i], u0, v0)) texTopLeft = q[i];
        if (sameUv(*q[i], u1, v0)) texTopRight = q[i];
    }
    if (!texTopLeft || !texTopRight) return 0;
    float midX = (bl.pos.x + br.pos.x) / 2, midY = (bl.pos.y + tl.pos.y) / 2;
    bool tlLeft = texTopLeft->pos.x < midX, tlTop = texTopLeft->pos.y < midY;
    bool trLeft = texTopRight->pos.x < midX, trTop = texTopRight->pos.y < midY;
    // With y running down, in a box 10 wide and 20 high at the origin, the texture's top-left at
    // (0, 20) and top-right at (0, 0) give -90. A mirrored quad matches neither case and gets 0.
    if (tlLeft && !tlTop && trLeft && trTop) return -90;  // turned counter-clockwise to stand up
    if (!tlLeft && tlTop && !trLeft && !trTop) return 90;
    return 0;
}

void copyTurned(SDL_Renderer* r, SDL_Texture* tex, const Vertex* q[4], int angle) {
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = std::min(q[0]->uv.x, q[2]->uv.x), u1 = std::max(q[0]->uv.x, q[2]->uv.x);
    float v0 = std::min(q[0]->uv.y, q[1]->uv.y), v1 = std::max(q[0]->uv.y, q[1]->uv.y);
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)), 0, 0};
    // Both edges are rounded before subtracting: in a texture 256 wide, u from 0.125 to 0.25 gives
    // 32 to 64, so a width of 32.
    src.w = static_cast<int>(std::lround(u1 * tw)) - src.x;
    src.h = static_cast<int>(std::lround(v1 * th)) - src.y;
    float x0 = std::min(q[0]->pos.x, q[1]->pos.x), x1 = std::max(q[0]->pos.x, q[1]->pos.x);
    float y0 = std::min(q[0]->pos.y, q[2]->pos.y), y1 = std::max(q[0]->pos.y, q[2]->pos.y);
    // The copy turns its rectangle about the centre: give it the unturned shape.
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
    // A box from (40, 20) to (60, 80) is 20 x 60 about (50, 50); dst becomes 60 x 20 at (20, 40),
    // which the quarter turn brings back onto the box.
    SDL_FRect dst{cx - h / 2, cy - w / 2, h, w};
    const Color4B& c = q[0]->color;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr, SDL_FLIP_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
}
}  // namespace

void renderSoftwareGeometry(SDL_Renderer* r, SDL_Texture* tex, std::span<const Vertex> sv, std::span<const int> indices,
                            std::vector<int>& pending) {
    pending.clear();
    auto flush = [&] {
        renderGeometry(r, tex, sv, pending.data(), static_cast<int>(pending.size()));
        pending.clear();
    };
    const size_t n = indices.size();
    size_t i = 0;
    while (i + 3 <= n) {
        const int* k = &indices[i];
        // Six indices such as 0 1 2 2 1 3 are two triangles sharing an edge, with the fourth
        // corner last.
        if (i + 6 <= n && k[3] == k[2] && k[4] == k[1]) {
            const Vertex* q[4] = {&sv[k[0]], &sv[k[1]], &sv[k[2]], &sv[k[5]]};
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

}  // namespace engine
