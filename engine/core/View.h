#pragma once
#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

enum class ResolutionPolicy { FixedWidth, ExactFit };

// The surface the game is shown on: its size in pixels and how design points map onto it.
class View : public Ref {
public:
    static RefPtr<View> create(const std::string& name, Size framePixels = {640, 960});
    const std::string& getName() const { return name_; }

    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    // FixedWidth: the design width fills the frame's width; the visible design height follows
    // the frame's aspect ratio.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Rect getVisibleRect() const { return {getVisibleOrigin(), getVisibleSize()}; }
    // Pixels per design point.
    float getScale() const { return scale_; }
    // Design points (y up) to frame pixels (y down).
    AffineTransform getDesignToPixels() const;
    Vec2 pixelsToDesign(Vec2 pixels) const;

    bool init(const std::string& name, Size frame);

private:
    void apply();
    std::string name_;
    Size frame_, requested_, design_;
    ResolutionPolicy policy_ = ResolutionPolicy::FixedWidth;
    float scale_ = 1;
};

}  // namespace engine
