/*
 * Holds sprite frames by name and remembers which names each sheet brought in, so a sheet can be
 * unloaded as a whole. Adding and looking up work on the name map; the per-sheet lists are filled
 * where sheets are loaded. Unloading a sheet erases exactly the names on its list.
 */
#include "engine/resources/SpriteFrameCache.h"

namespace engine {

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return &cache;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) frames_[name] = frame;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistFile) {
    auto it = namesByFile_.find(plistFile);
    if (it == namesByFile_.end()) return;
    for (auto& n : it->second) frames_.erase(n);
    namesByFile_.erase(it);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeAllSpriteFrames() {
    frames_.clear();
    namesByFile_.clear();
}

// The pointer is borrowed: the cache keeps its own reference.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistFile) const {
    return namesByFile_.count(plistFile) != 0;
}

std::vector<std::string> SpriteFrameCache::getFrameNames() const {
    std::vector<std::string> names;
    for (auto& [n, f] : frames_) names.push_back(n);
    return names;
}

}  // namespace engine
