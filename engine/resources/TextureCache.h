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
    Texture* getTextureForKey(const std::string& fileName) const;
    void removeTextureForKey(const std::string& fileName);
    void removeAllTextures() { textures_.clear(); }
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::string keyFor(const std::string& fileName) const;
    std::map<std::string, RefPtr<Texture>> textures_;
};

} // namespace engine
