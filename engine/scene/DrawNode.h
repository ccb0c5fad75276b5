#pragma once
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/scene/Node.h"

namespace engine {

// Filled shapes kept until clear(); drawn in the order they were added.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create() { return engine::create<DrawNode>(); }
    void drawDot(Vec2 center, float radius, const Color4F& color);
    void drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color);
    void clear();
    size_t getDotCount() const { return dots_; }
    void draw(Renderer& renderer, const VisitState& state) override;

private:
    struct Tri {
        Vec2 p[3];
        Color4F color;
    };
    std::vector<Tri> tris_;
    size_t dots_ = 0;
    std::vector<Vertex> scratch_;
    std::vector<int> indices_;
};

} // namespace engine
