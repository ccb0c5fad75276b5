#pragma once
#include <string>

#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

// A textured rectangle: a whole texture, a rectangle of it, or a sprite-sheet frame. Tinted by
// its colour and faded by its opacity. Anchor (0.5, 0.5) by default.
class Sprite : public Node {
public:
    static RefPtr<Sprite> create();
    // An image file through the texture cache.
    static RefPtr<Sprite> create(const std::string& fileName);
    static RefPtr<Sprite> create(const std::string& fileName, const Rect& rectInPoints);
    static RefPtr<Sprite> createWithTexture(const RefPtr<Texture>& texture);
    static RefPtr<Sprite> createWithTexture(const RefPtr<Texture>& texture, const Rect& rectInPoints);
    static RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the sprite-frame cache; no sprite (and a log line naming it) when missing.
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& frameName);

    Sprite();
    bool init() override;
    bool initWithFile(const std::string& fileName);
    bool initWithTexture(Texture* texture);
    bool initWithTexture(Texture* texture, const Rect& rectInPoints);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& frameName);

    Texture* getTexture() const { return texture_.get(); }
    // The part of the texture shown, in points; the content size follows it.
    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return rect_; }
    void setSpriteFrame(SpriteFrame* frame);
    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const VisitState& state) override;

protected:
    RefPtr<Texture> texture_;
    Rect rect_;             // texture rectangle, points
    bool rotated_ = false;  // stored turned 90 degrees clockwise in the texture
    Vec2 quadOrigin_;       // lower-left of the drawn quad inside the content box, points
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace engine
