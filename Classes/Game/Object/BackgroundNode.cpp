#include "Game/Object/BackgroundNode.h"

#include "engine/core/Director.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

RefPtr<BackgroundNode> BackgroundNode::createWithSpriteFrameName(const char* frameName) {
    return createWith<BackgroundNode>([&](BackgroundNode& n) { return n.initWithSpriteFrameName(frameName); });
}

bool BackgroundNode::initWithSpriteFrameName(const char* frameName) {
    if (!frameName) return false;
    RefPtr<Sprite> measure = Sprite::createWithSpriteFrameName(frameName);
    if (!measure) return false;
    const float tileWidth = measure->getBoundingBox().size.width;
    if (tileWidth <= 0) return false;
    // Enough tiles to cover the window while one of them is off screen on either side.
    const int count = static_cast<int>(Director::getInstance()->getWinSize().width / tileWidth + 2);
    // Nothing shows through an opaque picture: drawn without blending, it costs the screen less.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    const Rect px = frame->getRectInPixels();
    // A turned frame lies across in its sheet.
    const float w = frame->isRotated() ? px.size.height : px.size.width;
    const float h = frame->isRotated() ? px.size.width : px.size.height;
    const bool opaque = frame->getTexture()->isOpaque(static_cast<int>(px.origin.x), static_cast<int>(px.origin.y),
                                                      static_cast<int>(w), static_cast<int>(h));
    for (int i = 0; i < count; ++i) {
        RefPtr<Sprite> tile = Sprite::createWithSpriteFrameName(frameName);
        if (!tile) return false;
        if (opaque) tile->setBlendMode(BlendMode::Opaque);
        tile->setPosition(tileWidth * static_cast<float>(i), 0);
        tile->setAnchorPoint({0, 0});
        addChild(tile);
    }
    return true;
}

void BackgroundNode::update(float dt) {
    // Moving tiles leaves the list of children as it is: no copy needed.
    const auto& tiles = getChildren();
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
