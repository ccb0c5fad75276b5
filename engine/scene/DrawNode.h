#pragma once
#include <span>
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/scene/Node.h"

namespace engine {

// Filled shapes kept until clear(); drawn in the order they were added. Every shape is one quad
// of the disc atlas (a rectangle takes its solid texel), so a node is one batch whatever it holds,
// and a dot costs two triangles at any size.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create() { return engine::create<DrawNode>(); }
    void drawDot(Vec2 center, float radius, const Color4F& color);
    // The same with the colour converted once by the caller (bytesOf): for shapes laid out
    // again every frame in colours that do not change.
    void drawConvertedDot(Vec2 center, float radius, Color4B color);
    // A colour as drawDot and drawSolidRect convert it: each channel clamped to 0..1, rounded.
    static Color4B bytesOf(const Color4F& color);
    void drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color);
    // New radii for the dots held, the k-th taking radii[k % radii.size()], as if cleared and
    // drawn again: only when the node holds dots alone, as many as a whole number of turns, and
    // every radius is positive (a dot of none would not be held). False, and nothing changed,
    // otherwise.
    bool setDotRadii(std::span<const float> radii);
    // Drops the first `count` dots, as if cleared and drawn again without them: only when the node
    // holds dots alone, every one drawn (none of no radius). False, and nothing changed, otherwise.
    bool dropFirstDots(size_t count);
    void clear();
    size_t getDotCount() const { return dots_; }
    void draw(Renderer& renderer, const VisitState& state) override;

private:
    // A dot (radius > 0) or a rectangle (its corners); the colour converted when it is added.
    struct Shape {
        Vec2 a, b;  // dot: centre, (radius, 0); rectangle: two opposite corners
        Color4B color;
        bool dot;
    };
    std::vector<Shape> shapes_;
    size_t dots_ = 0, rects_ = 0;  // drawn since the last clear (dots of no radius are not held)
};

}  // namespace engine
