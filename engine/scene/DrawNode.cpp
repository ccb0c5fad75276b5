#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

void DrawNode::drawDot(Vec2 c, float radius, const Color4F& color) {
    ++dots_;
    if (radius <= 0) return;
    // Enough segments that the rim looks round at the pixel size it is drawn.
    float px = radius * Director::getInstance()->getContentScaleFactor();
    int n = std::clamp(static_cast<int>(px * 1.5f), 12, 48);
    Vec2 prev(c.x + radius, c.y);
    for (int i = 1; i <= n; ++i) {
        float a = 6.2831853f * i / n;
        Vec2 p(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
        tris_.push_back({{c, prev, p}, color});
        prev = p;
    }
}

void DrawNode::drawSolidRect(Vec2 o, Vec2 d, const Color4F& color) {
    tris_.push_back({{o, Vec2(d.x, o.y), d}, color});
    tris_.push_back({{o, d, Vec2(o.x, d.y)}, color});
}

void DrawNode::clear() {
    tris_.clear();
    dots_ = 0;
}

void DrawNode::draw(Renderer& renderer, const VisitState& state) {
    if (tris_.empty()) return;
    scratch_.clear();
    indices_.clear();
    auto toByte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    for (const Tri& t : tris_) {
        Color4B c{toByte(t.color.r * state.color.r / 255.0f), toByte(t.color.g * state.color.g / 255.0f),
                  toByte(t.color.b * state.color.b / 255.0f), toByte(t.color.a * state.opacity)};
        for (const Vec2& p : t.p) {
            indices_.push_back(static_cast<int>(scratch_.size()));
            scratch_.push_back({state.nodeToWorld.apply(p), c, {}});
        }
    }
    renderer.drawTriangles(nullptr, BlendMode::Normal, scratch_.data(), static_cast<int>(scratch_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
}

} // namespace engine
