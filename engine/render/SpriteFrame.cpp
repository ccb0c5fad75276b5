/*
 * Builds a sprite frame from a texture and a rectangle, refusing a null texture.
 */
#include "engine/render/SpriteFrame.h"

namespace engine {

RefPtr<SpriteFrame> SpriteFrame::create(const RefPtr<Texture>& texture, const Rect& rect, bool rotated, Vec2 offset,
                                        Size original) {
    return engine::create<SpriteFrame>(texture, rect, rotated, offset, original);
}

bool SpriteFrame::init(Texture* texture, const Rect& rect, bool rotated, Vec2 offset, Size original) {
    if (!texture) return false;
    texture_ = texture;
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    // No positive width means no untrimmed size was given: a 40 x 30 rectangle then has an
    // original of 40 x 30.
    original_ = original.width > 0 ? original : rect.size;
    return true;
}

}  // namespace engine
