/*
 * Opens fonts through SDL_ttf on demand and keeps them in a map until removeAllFonts. The cache
 * owns the fonts, so callers must not close what getFont returns, and should compare generations
 * before reusing a pointer they have kept.
 */
#include "engine/resources/FontCache.h"

#include <SDL_ttf.h>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {

FontCache* FontCache::getInstance() {
    // Never destroyed: SDL_ttf may already have been shut down when statics die.
    static FontCache* cache = new FontCache();
    return cache;
}

TTF_Font* FontCache::getFont(const std::string& fontFile, int pixelSize) {
    if (pixelSize <= 0) {
        log("FontCache: font \"%s\" asked for at %d pixels", fontFile.c_str(), pixelSize);
        return nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(fontFile, FileUtils::kMaxFontBytes);
    if (path.empty()) {
        // A file that exists but came back empty was refused for its size and already logged, so
        // only a missing one is reported here.
        if (!files->isFileExist(fontFile)) log("FontCache: cannot find font file \"%s\"", fontFile.c_str());
        return nullptr;
    }
    // Keyed by the resolved path, so two names for the same path share one font per size. Failures
    // are not stored, and the next request tries again.
    auto key = std::make_pair(path, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log("FontCache: cannot start SDL_ttf: %s", TTF_GetError());
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        log("FontCache: cannot open font \"%s\": %s", path.c_str(), TTF_GetError());
        return nullptr;
    }
    fonts_[key] = font;
    return font;
}

void FontCache::removeAllFonts() {
    // Shutting SDL_ttf down leaves its fonts unusable, so after that the pointers are just
    // dropped.
    if (TTF_WasInit())
        for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    ++generation_;
}

}  // namespace engine
