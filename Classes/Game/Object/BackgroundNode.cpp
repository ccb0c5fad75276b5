#include "Game/Object/BackgroundNode.h"

#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"

using namespace engine;

RefPtr<BackgroundNode> BackgroundNode::createWithSpriteFrameName(const char* frameName) {
    return createWith<BackgroundNode>([&](BackgroundNode& n) { return n.initWithSpriteFrameName(frameName); });
}

bool BackgroundNode::initWithSpriteFrameName(const char* frameName) {
    if (!frameName) return false;
    RefPtr<Sprite> measure = Sprite::createWithSpriteFrameName(frameName);
    if (!measure) return false;
    const float w = measure->getBoundingBox().size.width;
    if (w <= 0) return false;
    // Enough tiles to cover the window while one of them is off screen on either side.
    const int count = static_cast<int>(Director::getInstance()->getWinSize().width / w + 2);
    for (int i = 0; i < count; ++i) {
        RefPtr<Sprite> tile = Sprite::createWithSpriteFrameName(frameName);
        if (!tile) return false;
        tile->setPosition(w * static_cast<float>(i), 0);
        tile->setAnchorPoint({0, 0});
        addChild(tile);
    }
    return true;
}

void BackgroundNode::update(float dt) {
    const auto tiles = getChildren();
    const float n = static_cast<float>(tiles.size());
    const AffineTransform toWorld = getNodeToWorldTransform();
    for (const auto& tile : tiles) {
        float x = tile->getPositionX() - scrollSpeed * dt;
        // Tested where the tile stood before this frame's move: it wraps one frame after it has
        // left, by whole row lengths, so the row stays seamless.
        const Rect box = tile->getBoundingBox();
        if (toWorld.apply(box).getMaxX() < 0) x += n * box.size.width;
        tile->setPositionX(x);
    }
}
