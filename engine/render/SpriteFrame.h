#pragma once
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// A picture inside a texture. The rectangle is in texture pixels and has the frame's upright
// size (a rotated frame occupies height x width in the texture, turned 90 degrees clockwise).
// Trimmed frames keep their untrimmed size; the offset goes from the untrimmed centre to the
// trimmed one.
class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(const RefPtr<Texture>& texture, const Rect& rectInPixels, bool rotated = false,
                                      Vec2 offsetInPixels = {}, Size originalSizeInPixels = {});
    bool init(Texture* texture, const Rect& rect, bool rotated, Vec2 offset, Size original);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRectInPixels() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 getOffsetInPixels() const { return offset_; }
    Size getOriginalSizeInPixels() const { return original_; }
    // The untrimmed size in design points at contentScale pixels a point.
    Size getOriginalSize(float contentScale) const {
        return {original_.width / contentScale, original_.height / contentScale};
    }

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size original_;
};

}  // namespace engine
