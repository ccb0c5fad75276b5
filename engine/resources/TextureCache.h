#pragma once
#include <map>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// Textures by the full path of their file, so "title_gameimage.png" and its full path name the
// same texture.
class TextureCache {
public:
    static TextureCache* getInstance();
    // Loads once; later calls return the same texture. Empty handle when the file is missing.
    RefPtr<Texture> addImage(const std::string& fileName);
    // The same, but a PNG's pixels are decoded only when first drawn or by decodeNextDeferred.
    RefPtr<Texture> addImageDeferred(const std::string& fileName);
    // Decodes one texture still waiting to be; false when none waits. The director calls it
    // after each frame, so sheets loaded for later screens are decoded while the first one shows.
    bool decodeNextDeferred();
    // Starts decoding a loaded, still deferred image on a worker thread (the first screen's
    // sheet, while the renderer starts); false when no such image is loaded.
    bool decodeInBackground(const std::string& fileName);
    Texture* getTextureForKey(const std::string& fileName) const;
    void removeTextureForKey(const std::string& fileName);
    void removeAllTextures() { textures_.clear(); }
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::string keyFor(const std::string& fileName) const;
    RefPtr<Texture> add(const std::string& fileName, bool deferred);
    std::map<std::string, RefPtr<Texture>> textures_;
    bool deferredWaiting_ = false;  // a deferred image was added since the last walk found none
};

}  // namespace engine
