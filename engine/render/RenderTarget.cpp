#include "engine/render/RenderTarget.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
std::vector<RenderTarget*>& liveTargets() {
    static std::vector<RenderTarget*> targets;
    return targets;
}

// SDL's software renderer copies two triangles that form an upright rectangle as a plain
// rectangle, which loses a texture mapping turned by 90 degrees (rotated sheet frames), and its
// triangle filler is not texel-exact. So on that renderer a quad in drawQuad's order (bl, br, tl),
// (tl, br, tr) with a turned mapping is copied turned; the rest goes through as geometry, in order.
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

void renderSoftwareGeometry(SDL_Renderer* r, SDL_Texture* tex, const std::vector<SDL_Vertex>& sv,
                            const std::vector<int>& indices, std::vector<int>& pending) {
    pending.clear();
    auto flush = [&] {
        if (!pending.empty())
            SDL_RenderGeometry(r, tex, sv.data(), static_cast<int>(sv.size()), pending.data(),
                               static_cast<int>(pending.size()));
        pending.clear();
    };
    size_t i = 0;
    while (i + 3 <= indices.size()) {
        const int* k = &indices[i];
        if (i + 6 <= indices.size() && k[3] == k[2] && k[4] == k[1]) {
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
} // namespace

RenderTarget::RenderTarget() { liveTargets().push_back(this); }

void RenderTarget::unregister() {
    auto& v = liveTargets();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void RenderTarget::textureDestroyed(const Texture* texture) {
    for (RenderTarget* t : liveTargets()) t->forgetTexture(texture);
}

struct SdlTarget::Impl {
    struct Copy {
        SDL_Texture* tex = nullptr;
        unsigned version = 0;
    };
    std::unordered_map<const Texture*, Copy> copies;
    std::vector<SDL_Vertex> scratch;
    std::vector<int> pending;
};

SdlTarget* SdlTarget::createOffscreen(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        log("Offscreen target: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    auto* t = new SdlTarget();
    t->impl_ = new Impl();
    t->renderer_ = r;
    t->surface_ = s;
    return t;
}

SdlTarget* SdlTarget::createForWindow(SDL_Window* window, bool vsync) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) r = SDL_CreateRenderer(window, -1, 0);
    if (!r) {
        log("Window target: %s", SDL_GetError());
        return nullptr;
    }
    auto* t = new SdlTarget();
    t->impl_ = new Impl();
    t->renderer_ = r;
    t->window_ = window;
    return t;
}

SdlTarget::~SdlTarget() {
    unregister();
    for (auto& [tex, copy] : impl_->copies) SDL_DestroyTexture(copy.tex);
    delete impl_;
    SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlTarget::forgetTexture(const Texture* t) {
    auto it = impl_->copies.find(t);
    if (it == impl_->copies.end()) return;
    SDL_DestroyTexture(it->second.tex);
    impl_->copies.erase(it);
}

Size SdlTarget::getPixelSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlTarget::begin(Color4B c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlTarget::drawBatch(Texture* texture, BlendMode mode, const std::vector<Vertex>& vertices,
                          const std::vector<int>& indices) {
    SDL_Texture* tex = nullptr;
    if (texture && texture->getSurface()) {
        auto& copy = impl_->copies[texture];
        if (!copy.tex || copy.version != texture->getVersion()) {
            if (copy.tex) SDL_DestroyTexture(copy.tex);
            copy.tex = SDL_CreateTextureFromSurface(renderer_, texture->getSurface());
            copy.version = texture->getVersion();
        }
        tex = copy.tex;
    }
    SDL_BlendMode bm = mode == BlendMode::Additive ? SDL_BLENDMODE_ADD
                     : mode == BlendMode::Opaque   ? SDL_BLENDMODE_NONE
                                                   : SDL_BLENDMODE_BLEND;
    if (tex) SDL_SetTextureBlendMode(tex, bm);
    SDL_SetRenderDrawBlendMode(renderer_, bm);
    auto& sv = impl_->scratch;
    sv.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        sv[i].position = {v.pos.x, v.pos.y};
        sv[i].color = {v.color.r, v.color.g, v.color.b, v.color.a};
        sv[i].tex_coord = {v.uv.x, v.uv.y};
    }
    SDL_RendererInfo info;
    if (tex && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        renderSoftwareGeometry(renderer_, tex, sv, indices, impl_->pending);
        return;
    }
    SDL_RenderGeometry(renderer_, tex, sv.data(), static_cast<int>(sv.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlTarget::end() {
    if (window_) {
        SDL_RenderPresent(renderer_);
    } else {
        SDL_RenderFlush(renderer_);
    }
}

SDL_Surface* SdlTarget::readPixels() {
    if (surface_) {
        SDL_RenderFlush(renderer_);
        return SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
    }
    Size s = getPixelSize();
    int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

bool SdlTarget::saveLastFrame(const std::string& path) {
    SDL_Surface* s = readPixels();
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log("Screenshot: cannot write \"%s\": %s", path.c_str(), IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

} // namespace engine
