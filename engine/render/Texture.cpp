#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/render/PixelFormat.h"
#include "engine/render/RenderTarget.h"

namespace engine {

RefPtr<Texture> Texture::createWithImageFile(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        log("Texture: cannot read image \"%s\": %s", path.c_str(), IMG_GetError());
        return {};
    }
    auto t = createWithSurface(s);
    if (t) t->path_ = path;
    return t;
}

RefPtr<Texture> Texture::createWithImageFileDeferred(const std::string& path) {
    // A PNG's width and height are the two big-endian words after its signature and IHDR tag.
    unsigned char head[24] = {};
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    const size_t got = rw ? SDL_RWread(rw, head, 1, sizeof head) : 0;
    if (rw) SDL_RWclose(rw);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got != sizeof head || std::memcmp(head, kPng, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return createWithImageFile(path);
    auto word = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    RefPtr<Texture> t(new Texture());
    t->width_ = word(16);
    t->height_ = word(20);
    t->path_ = path;
    t->deferred_ = true;
    return t;
}

namespace {
// Safe on any thread: SDL_image, its codecs and the conversion touch no shared state.
SDL_Surface* loadRgba(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* rgba = convertToRgba32(s);
    SDL_FreeSurface(s);
    return rgba;
}
}  // namespace

void Texture::decodeInBackground() {
    if (!deferred_ || ahead_.valid()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A page without threads cannot even ask: its failed std::async would abort, as exceptions
    // are not caught there. Decoded when first drawn.
    return;
#endif
    try {
        ahead_ = std::async(std::launch::async, [path = path_] {
            SDL_Surface* s = loadRgba(path);
            // SDL keeps an error message per thread; one it did not start must free it itself.
            SDL_TLSCleanup();
            return s;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the pixels are decoded when first drawn, as without this.
    }
}

bool Texture::decode() const {
    if (!deferred_) return surface_ != nullptr;
    deferred_ = false;
    SDL_Surface* s = nullptr;
    if (ahead_.valid()) {
        s = ahead_.get();
        if (!s) log("Texture: \"%s\" could not be decoded ahead; decoding it now", path_.c_str());
    }
    if (!s) s = IMG_Load(path_.c_str());
    if (!s) {
        log("Texture: cannot read image \"%s\": %s", path_.c_str(), IMG_GetError());
        return false;
    }
    const_cast<Texture*>(this)->replaceSurface(s);
    return surface_ != nullptr;
}

// (As in create(): the analyzer takes the handle's last release for a leak.)
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
RefPtr<Texture> Texture::createWithSurface(SDL_Surface* surface) {
    if (!surface) return {};
    RefPtr<Texture> t(new Texture());
    t->replaceSurface(surface);
    if (!t->surface_) return {};
    return t;
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

RefPtr<Texture> Texture::createSolid(int w, int h, Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return createWithSurface(s);
}

void Texture::replaceSurface(SDL_Surface* surface) {
    deferred_ = false;
    ++generation_;
    SDL_Surface* rgba = surface;
    if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = convertToRgba32(surface);
        SDL_FreeSurface(surface);
    }
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = rgba;
    width_ = rgba ? rgba->w : 0;
    height_ = rgba ? rgba->h : 0;
    ++version_;
}

Texture::~Texture() {
    // A texture dropped before it was drawn still lets its worker finish.
    if (ahead_.valid()) SDL_FreeSurface(ahead_.get());
    RenderTarget::textureDestroyed(this);
    if (surface_) SDL_FreeSurface(surface_);
}

namespace {
// Calls f(row pointer, first column, last column) for each row of the rectangle clipped to the
// surface; false as soon as f does, or when the rectangle holds no pixel.
template <class F>
bool everyRow(SDL_Surface* s, int x, int y, int w, int h, F f) {
    if (!s) return false;
    int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + w, s->w), y1 = std::min(y + h, s->h);
    if (x0 >= x1 || y0 >= y1) return false;
    for (int row = y0; row < y1; ++row) {
        auto* p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + row * s->pitch);
        if (!f(p, x0, x1)) return false;
    }
    return true;
}
}  // namespace

bool Texture::isUniformAlongY(int x, int y, int w, int h) const {
    const uint32_t* first = nullptr;
    return everyRow(getSurface(), x, y, w, h, [&](const uint32_t* p, int x0, int x1) {
        if (!first) first = p;
        for (int i = x0; i < x1; ++i)
            if (p[i] != first[i]) return false;
        return true;
    });
}

bool Texture::isOpaque(int x, int y, int w, int h) const {
    return everyRow(getSurface(), x, y, w, h, [](const uint32_t* p, int x0, int x1) {
        // RGBA32 keeps alpha in the fourth byte.
        for (int i = x0; i < x1; ++i)
            if (reinterpret_cast<const uint8_t*>(p + i)[3] != 255) return false;
        return true;
    });
}

bool Texture::isClear(int x, int y, int w, int h) const {
    return everyRow(getSurface(), x, y, w, h, [](const uint32_t* p, int x0, int x1) {
        for (int i = x0; i < x1; ++i)
            if (reinterpret_cast<const uint8_t*>(p + i)[3] != 0) return false;
        return true;
    });
}

bool Texture::isUniformAlongX(int x, int y, int w, int h) const {
    return everyRow(getSurface(), x, y, w, h, [](const uint32_t* p, int x0, int x1) {
        for (int i = x0 + 1; i < x1; ++i)
            if (p[i] != p[x0]) return false;
        return true;
    });
}

}  // namespace engine
