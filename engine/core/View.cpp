/*
 * Works out one scale and the visible design size from the frame's pixels and the requested design
 * size, and converts points both ways from them. Both setters store their input and rerun apply(),
 * so they may be called in either order.
 */
#include "engine/core/View.h"

namespace engine {

RefPtr<View> View::create(const std::string& name, Size frame) { return engine::create<View>(name, frame); }

bool View::init(const std::string& name, Size frame) {
    name_ = name;
    frame_ = frame;
    requested_ = design_ = frame;
    apply();
    return true;
}

void View::setFrameSize(Size pixels) {
    frame_ = pixels;
    apply();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    requested_ = {w, h};
    policy_ = policy;
    apply();
}

void View::apply() {
    if (requested_.width <= 0 || frame_.width <= 0) return;
    scale_ = frame_.width / requested_.width;
    // The height from the frame's own ratio, in double: through the rounded scale, a 1024x768
    // frame would give 480 x 359.999969.
    if (policy_ == ResolutionPolicy::FixedWidth)
        design_ = {requested_.width,
                   static_cast<float>(static_cast<double>(requested_.width) * frame_.height / frame_.width)};
    else
        design_ = requested_;
}

AffineTransform View::getDesignToPixels() const {
    float sy = policy_ == ResolutionPolicy::FixedWidth ? scale_ : frame_.height / design_.height;
    // The y axis is flipped and moved down by the frame's height: in a 640x960 frame at scale 1,
    // design (0, 0) lands on pixel (0, 960), the bottom left.
    return {scale_, 0, 0, -sy, 0, frame_.height};
}

Vec2 View::pixelsToDesign(Vec2 p) const { return getDesignToPixels().inverse().apply(p); }

}  // namespace engine
