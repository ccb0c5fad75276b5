#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/RenderTarget.h"
#include "engine/resources/FileUtils.h"

namespace engine {

RefPtr<Texture> Texture::createWithFile(const std::string& fileName) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (path.empty()) {
        log("Texture: cannot find image file \"%s\"", fileName.c_str());
        return {};
    }
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        log("Texture: cannot read image \"%s\": %s", path.c_str(), IMG_GetError());
        return {};
    }
    auto t = createWithSurface(s);
    if (t) t->path_ = path;
    return t;
}

RefPtr<Texture> Texture::createWithSurface(SDL_Surface* surface) {
    if (!surface) return {};
    RefPtr<Texture> t(new Texture());
    t->replaceSurface(surface);
    if (!t->surface_) return {};
    return t;
}

RefPtr<Texture> Texture::createSolid(int w, int h, Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return createWithSurface(s);
}

void Texture::replaceSurface(SDL_Surface* surface) {
    SDL_Surface* rgba = surface;
    if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
    }
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = rgba;
    width_ = rgba ? rgba->w : 0;
    height_ = rgba ? rgba->h : 0;
    ++version_;
}

Size Texture::getContentSize() const {
    float csf = Director::getInstance()->getContentScaleFactor();
    return {width_ / csf, height_ / csf};
}

Texture::~Texture() {
    RenderTarget::textureDestroyed(this);
    if (surface_) SDL_FreeSurface(surface_);
}

} // namespace engine
