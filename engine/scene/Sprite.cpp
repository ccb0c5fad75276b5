/*
 * Shows an image, a part of one or a sprite-sheet frame as a single textured quad. The init
 * functions that take a texture or frame end in setTextureRect or setSpriteFrame, which record the
 * shown rectangle in points and set the content size. When drawn, that rectangle gives the texture
 * coordinates, while its size and quadOrigin_ give the corners inside the node.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {
float csf() { return Director::getInstance()->getContentScaleFactor(); }
}  // namespace

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Sprite> Sprite::create() { return engine::create<Sprite>(); }
RefPtr<Sprite> Sprite::create(const std::string& fileName) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithFile(fileName); });
}
RefPtr<Sprite> Sprite::create(const std::string& fileName, const Rect& rect) {
    auto tex = TextureCache::getInstance()->addImage(fileName);
    // An image that does not load ends here with an empty pointer, before a sprite is made.
    if (!tex) return {};
    return createWithTexture(tex, rect);
}
RefPtr<Sprite> Sprite::createWithTexture(const RefPtr<Texture>& texture) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture); });
}
RefPtr<Sprite> Sprite::createWithTexture(const RefPtr<Texture>& texture, const Rect& rect) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rect); });
}
RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithSpriteFrame(frame); });
}
RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithSpriteFrameName(name); });
}

// Succeeds without a texture; draw shows nothing until one is set.
bool Sprite::init() { return true; }

bool Sprite::initWithFile(const std::string& fileName) {
    auto tex = TextureCache::getInstance()->addImage(fileName);
    return tex && initWithTexture(tex);
}

bool Sprite::initWithTexture(Texture* texture) {
    if (!texture) return false;
    Size s = texture->getContentSize(csf());
    return initWithTexture(texture, Rect(0, 0, s.width, s.height));
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    if (!texture) return false;
    texture_ = texture;
    // Rotation and offset may be left from an earlier frame, and setTextureRect changes neither,
    // so both are cleared first.
    rotated_ = false;
    quadOrigin_ = {};
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

// The frame must not be null; initWithSpriteFrame checks that before calling. The content size
// becomes the untrimmed size, so trimming does not move the anchor.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    float k = 1.0f / csf();
    texture_ = frame->getTexture();
    rotated_ = frame->isRotated();
    const Rect& px = frame->getRectInPixels();
    // Frames are measured in pixels and the node in points. At scale factor 2 a 40x20 pixel frame
    // is 20x10 points; with an untrimmed size of 30x20 points and an offset of (4, 2) pixels,
    // quadOrigin_ is (2 + 5, 1 + 5) = (7, 6).
    rect_ = Rect(px.origin.x * k, px.origin.y * k, px.size.width * k, px.size.height * k);
    Size original = frame->getOriginalSize(csf());
    Vec2 offset = frame->getOffsetInPixels() * k;
    // The trimmed picture sits inside the untrimmed box, moved by the frame's offset.
    quadOrigin_ = {offset.x + (original.width - rect_.size.width) / 2,
                   offset.y + (original.height - rect_.size.height) / 2};
    setContentSize(original);
}

void Sprite::draw(Renderer& renderer, const VisitState& state) {
    if (!texture_) return;
    Color4B c = vertexColor(state);
    if (c.a == 0) return;
    float k = csf();
    float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    if (tw <= 0 || th <= 0) return;
    float x = rect_.origin.x * k, y = rect_.origin.y * k;
    float w = rect_.size.width * k, h = rect_.size.height * k;
    // With k = 2 and a texture 80 pixels wide, x = 10 and width 20 in points give 20/80 = 0.25 to
    // 60/80 = 0.75. A rectangle reaching past the texture is clamped to its edge.
    auto u = [&](float px) { return std::clamp(px / tw, 0.0f, 1.0f); };
    auto v = [&](float py) { return std::clamp(py / th, 0.0f, 1.0f); };
    Vec2 bl, br, tl, tr;
    if (rotated_) {
        // rect_ keeps the upright size, so the turned picture takes up h across and w down in the
        // texture. Its upright lower-left corner lies at the top left there, and its upright top
        // edge runs down the right side.
        float l = u(x), r = u(x + h), t = v(y), b = v(y + w);
        bl = {l, t};
        br = {l, b};
        tl = {r, t};
        tr = {r, b};
    } else {
        float l = u(x), r = u(x + w), t = v(y), b = v(y + h);
        bl = {l, b};
        br = {r, b};
        tl = {l, t};
        tr = {r, t};
    }
    const AffineTransform& m = state.nodeToWorld;
    float x0 = quadOrigin_.x, y0 = quadOrigin_.y, x1 = x0 + rect_.size.width, y1 = y0 + rect_.size.height;
    Vertex q[4] = {{m.apply(Vec2(x0, y0)), c, bl},
                   {m.apply(Vec2(x1, y0)), c, br},
                   {m.apply(Vec2(x0, y1)), c, tl},
                   {m.apply(Vec2(x1, y1)), c, tr}};
    if (renderer.mayShow(q, 4)) renderer.drawQuad(texture_.get(), effectiveBlend(blend_, c), q);
}

}  // namespace engine
