/*
 * Shares one texture per image file, keyed by full path. Both ways of adding go through add, which
 * returns a texture already held and otherwise creates one, decoded now or later. Deferred ones
 * raise a flag that lets decodeNextDeferred work through them one per call and then go idle.
 */
#include "engine/resources/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

// When the file is not found the given name itself is the key, so a texture whose file has gone
// can still be reached by its full path.
std::string TextureCache::keyFor(const std::string& fileName) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(fileName);
    return full.empty() ? fileName : full;
}

RefPtr<Texture> TextureCache::addImage(const std::string& fileName) { return add(fileName, false); }

RefPtr<Texture> TextureCache::addImageDeferred(const std::string& fileName) { return add(fileName, true); }

RefPtr<Texture> TextureCache::add(const std::string& fileName, bool deferred) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(fileName, FileUtils::kMaxImageBytes);
    if (path.empty()) {
        // One that is too big has had its line already.
        if (!files->isFileExist(fileName)) log("TextureCache: cannot find image file \"%s\"", fileName.c_str());
        return {};
    }
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    RefPtr<Texture> tex = deferred ? Texture::createWithImageFileDeferred(path) : Texture::createWithImageFile(path);
    // A failed load is not stored, so a later call tries again.
    if (tex) textures_[path] = tex;
    if (tex && deferred) deferredWaiting_ = true;
    return tex;
}

bool TextureCache::decodeNextDeferred() {
    // Called after every frame: once nothing waits, the cache is not walked again until a
    // deferred image is added.
    if (!deferredWaiting_) return false;
    for (auto& [key, tex] : textures_)
        if (!tex->isDecoded()) {
            tex->decode();
            return true;
        }
    // A removed texture may leave the flag set; one walk that finds nothing clears it.
    deferredWaiting_ = false;
    return false;
}

bool TextureCache::decodeInBackground(const std::string& fileName) {
    Texture* tex = getTextureForKey(fileName);
    if (!tex || tex->isDecoded()) return false;
    tex->decodeInBackground();
    return true;
}

Texture* TextureCache::getTextureForKey(const std::string& fileName) const {
    auto it = textures_.find(keyFor(fileName));
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& fileName) { textures_.erase(keyFor(fileName)); }

}  // namespace engine
