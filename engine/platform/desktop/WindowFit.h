#pragma once
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/SdlTarget.h"

namespace engine::desktop {

// How the game's frame (the pixels its layout was made for at start-up) sits in a window of
// another size: scaled by one factor to fit, centred, with bars on the two sides left over.
struct WindowFit {
    Size frame, window;  // pixels
    float scale = 1;
    Vec2 offset;  // window pixels of the frame's top left corner, whole pixels

    static WindowFit compute(Size frame, Size window);
    // The frame's pixels in the window, y down, rounded to whole pixels.
    Rect picture() const;
    Vec2 frameToWindow(Vec2 p) const { return {offset.x + p.x * scale, offset.y + p.y * scale}; }
    Vec2 windowToFrame(Vec2 p) const { return {(p.x - offset.x) / scale, (p.y - offset.y) / scale}; }
};

// Where a point of the window (window pixels, y down) is in the running view's design points.
// Points on the bars map outside the visible rectangle; they are still touches.
Vec2 windowToDesign(const WindowFit& fit, Vec2 windowPixel);

// A target that shows the game's frame fitted into an SDL target (a window or a window-sized
// offscreen surface): the director draws into the frame's pixels, this scales and centres the
// triangles, clips them to the picture as a phone's screen would, and paints the bars. The inner
// target must outlive it.
class FittedTarget : public RenderTarget {
public:
    // `bars`: the colour of the bars beside or above the picture.
    FittedTarget(SdlTarget& inner, Size frame, Color4B bars);
    ~FittedTarget() override;

    // The window may have changed size since the last frame; reads the inner target's size.
    const WindowFit& refit();
    const WindowFit& getFit() const { return fit_; }

    Size getPixelSize() const override { return fit_.frame; }
    void begin(std::optional<Color4B> clear) override;
    void drawBatch(Texture* texture, BlendMode mode, std::span<const Vertex> vertices,
                   std::span<const int> indices) override;
    void end() override { inner_.end(); }
    // The whole window, bars included.
    bool saveLastFrame(const std::string& path) override { return inner_.saveLastFrame(path); }
    bool drawsPixels() const override { return inner_.drawsPixels(); }

private:
    SdlTarget& inner_;
    Color4B bars_;
    WindowFit fit_;
    std::vector<Vertex> scratch_;
};

}  // namespace engine::desktop
