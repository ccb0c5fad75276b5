#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/render/SpriteFrame.h"

namespace engine {

// Sprite frames by name, from sprite-sheet property lists (the formats sheet packers write).
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Adds every frame of the sheet; its texture is the sheet's textureFileName (beside the
    // property list) or the list's own name with .png. False and a log line on failure.
    bool addSpriteFramesWithFile(const std::string& plistFile);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Drops the frames that this sheet added.
    void removeSpriteFramesFromFile(const std::string& plistFile);
    void removeSpriteFrameByName(const std::string& name);
    void removeAllSpriteFrames();
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool isSpriteFramesWithFileLoaded(const std::string& plistFile) const;
    std::vector<std::string> getFrameNames() const;

    // The untrimmed size in pixels of one frame of a sheet, read from its property list alone
    // (no image is decoded, nothing is cached). False and a log line when it cannot be read.
    static bool readFrameSize(const std::string& plistFile, const std::string& frameName, Size& pixels);

private:
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> namesByFile_;
};

}  // namespace engine
