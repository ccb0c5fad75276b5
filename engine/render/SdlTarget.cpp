/*
 * Draws batches of triangles through an SDL renderer, either a window's or a software one on a
 * surface of its own. A frame runs begin, then drawBatch for each batch, then end, which presents
 * or flushes. Engine textures get an SDL copy on first use, kept in a table and remade when the
 * version differs. On a software renderer, textured batches take a separate route that copies
 * quarter-turned quads.
 */
#include "engine/render/SdlTarget.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/TurnedQuadCopy.h"

namespace engine {

// The table is keyed by address, so an entry must not outlive its texture: see forgetTexture().
// The index buffer is kept between batches so that its memory is reused.
struct SdlTarget::Impl {
    struct Copy {
        SDL_Texture* tex = nullptr;
        unsigned version = 0;
    };
    std::unordered_map<const Texture*, Copy> copies;
    std::vector<int> pending;
};

SdlTarget::SdlTarget() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<SdlTarget> SdlTarget::createOffscreen(int w, int h) {
    // SDL's software blitters have fast paths into ARGB8888 only; every other target format
    // blends, tints and scales pixel by generic pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        log("Offscreen target: %s", SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        log("Offscreen target: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    std::unique_ptr<SdlTarget> t(new SdlTarget());
    t->renderer_ = r;
    t->surface_ = s;
    t->software_ = true;
    return t;
}

std::unique_ptr<SdlTarget> SdlTarget::createForWindow(SDL_Window* window, bool vsync) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    // A second try without flags takes any renderer SDL has, which may be a software one, so the
    // kind is asked for below instead of assumed.
    if (!r) r = SDL_CreateRenderer(window, -1, 0);
    if (!r) {
        log("Window target: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlTarget> t(new SdlTarget());
    t->renderer_ = r;
    t->window_ = window;
    SDL_RendererInfo info;
    t->software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    return t;
}

SdlTarget::~SdlTarget() {
    // Textures belong to their renderer and go before it; the surface goes last because the
    // renderer draws into it.
    for (auto& [tex, copy] : impl_->copies) SDL_DestroyTexture(copy.tex);
    SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// A new texture can be allocated at a dead one's address, and its version may match too (1 after a
// first replaceSurface()), so a leftover entry would show the old picture. A texture that was not
// drawn here has no entry.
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

void SdlTarget::begin(std::optional<Color4B> clear) {
    if (!clear) return;
    SDL_SetRenderDrawColor(renderer_, clear->r, clear->g, clear->b, clear->a);
    SDL_RenderClear(renderer_);
}

void SdlTarget::drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                          std::span<const int> indices) {
    SDL_Texture* tex = nullptr;
    // getSurface() has to run before the versions are compared, as decoding a deferred texture
    // bumps its version. With no texture or no pixels, tex stays null and the triangles show their
    // vertex colours alone.
    if (texture && texture->getSurface()) {
        auto& copy = impl_->copies[texture];
        if (!copy.tex || copy.version != texture->getVersion()) {
            if (copy.tex) SDL_DestroyTexture(copy.tex);
            SDL_Surface* src = texture->getSurface();
            // In the offscreen target's own format, an opaque copy is a memcpy and a blend the
            // vectorised one.
            SDL_Surface* same = surface_ ? SDL_ConvertSurface(src, surface_->format, 0) : nullptr;
            copy.tex = SDL_CreateTextureFromSurface(renderer_, same ? same : src);
            if (same) SDL_FreeSurface(same);
            copy.version = texture->getVersion();
            if (copy.tex && texture->isSmooth()) SDL_SetTextureScaleMode(copy.tex, SDL_ScaleModeLinear);
        }
        tex = copy.tex;
    }
    SDL_BlendMode bm = mode == BlendMode::Additive ? SDL_BLENDMODE_ADD
                       : mode == BlendMode::Opaque ? SDL_BLENDMODE_NONE
                                                   : SDL_BLENDMODE_BLEND;
    // Textured geometry blends by the texture's mode, untextured by the renderer's draw mode, so
    // both are set.
    if (tex) SDL_SetTextureBlendMode(tex, bm);
    SDL_SetRenderDrawBlendMode(renderer_, bm);
    if (tex && software_) {
        renderSoftwareGeometry(renderer_, tex, vertices, indices, impl_->pending);
        return;
    }
    renderGeometry(renderer_, tex, vertices, indices.data(), static_cast<int>(indices.size()));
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
        // Drawing still queued by SDL must reach the surface before it is converted.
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

}  // namespace engine
