/*
 * Collects dots and rectangles in one list and draws them as quads of a single atlas texture, in
 * the order they were added. A dot is a square showing a disc from the atlas, and a rectangle
 * samples the atlas's solid spot. The dot and rectangle counts kept beside the list let
 * setDotRadii and dropFirstDots check that it holds nothing but dots before they edit it in place.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DiscAtlas.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
uint8_t toByte(float f) { return static_cast<uint8_t>(roundNonNegative(std::clamp(f, 0.0f, 1.0f) * 255)); }
// a x b / 255, rounded.
uint8_t scale(uint8_t a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }
}  // namespace

Color4B DrawNode::bytesOf(const Color4F& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

void DrawNode::drawDot(Vec2 c, float radius, const Color4F& color) { drawConvertedDot(c, radius, bytesOf(color)); }

void DrawNode::drawConvertedDot(Vec2 c, float radius, Color4B color) {
    // Counted even when nothing is stored, so after a dot without a radius dots_ differs from the
    // list's size and the in-place edits are refused, as positions would no longer match the
    // caller's count.
    ++dots_;
    if (radius <= 0) return;
    shapes_.push_back({c, {radius, 0}, color, true});
}

void DrawNode::drawSolidRect(Vec2 o, Vec2 d, const Color4F& color) {
    shapes_.push_back({o, d, bytesOf(color), false});
    ++rects_;
}

bool DrawNode::setDotRadii(std::span<const float> radii) {
    // No rectangle and every dot held: all shapes are dots.
    if (radii.empty() || rects_ != 0 || dots_ != shapes_.size() || shapes_.size() % radii.size() != 0) return false;
    for (float r : radii)
        if (!(r > 0)) return false;
    // The radii repeat over the dots: with two radii, dots 0, 2, 4 take the first and 1, 3, 5 the
    // second.
    const size_t turn = radii.size();
    for (size_t i = 0; i < turn; ++i)
        for (size_t k = i; k < shapes_.size(); k += turn) shapes_[k].b.x = radii[i];
    return true;
}

bool DrawNode::dropFirstDots(size_t count) {
    if (rects_ != 0 || dots_ != shapes_.size() || count > shapes_.size()) return false;
    shapes_.erase(shapes_.begin(), shapes_.begin() + static_cast<long>(count));
    dots_ -= count;
    return true;
}

void DrawNode::clear() {
    shapes_.clear();
    dots_ = rects_ = 0;
}

void DrawNode::draw(Renderer& renderer, const VisitState& state) {
    if (shapes_.empty()) return;
    const DiscAtlas& atlas = DiscAtlas::get();
    Texture* texture = atlas.getTexture();
    if (!texture) return;
    const int opacity = roundNonNegative(std::clamp(state.opacity, 0.0f, 1.0f) * 255);
    if (opacity == 0) return;
    // Full opacity and white would leave each colour as it is, so the scaling per shape can be
    // skipped.
    const bool plain = opacity == 255 && state.color == Color3B::white();

    const int quads = static_cast<int>(shapes_.size());
    Vertex* out = renderer.appendQuads(texture, BlendMode::Normal, quads);
    if (!out) return;

    const AffineTransform& m = state.nodeToWorld;
    const AffineTransform px = renderer.getProjection() * m;
    // Pixels per point of this node, and world points per point, for the disc size and culling.
    const float pixelScale = std::sqrt(std::fabs(px.a * px.d - px.b * px.c));
    // The root of the determinant is the same for a turned node, and the absolute value covers a
    // mirrored one.
    const float worldScale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    const Rect& cull = renderer.getCullRect();
    const Vec2 solid = atlas.getSolidUv();
    // The last two radii's discs: the wire's lower dots take two radii in turn.
    float lastRadius[2] = {-1, -1};
    const DiscAtlas::Cell* lastCell[2] = {nullptr, nullptr};
    const DiscAtlas::Cell* cell = nullptr;
    Vertex* v = out;
    for (const Shape& s : shapes_) {
        Color4B c = s.color;
        if (!plain)
            c = {scale(c.r, state.color.r), scale(c.g, state.color.g), scale(c.b, state.color.b), scale(c.a, opacity)};
        if (!s.dot) {
            const Vec2 p[4] = {s.a, {s.b.x, s.a.y}, {s.a.x, s.b.y}, s.b};
            for (int i = 0; i < 4; ++i) v[i] = {px.apply(p[i]), c, solid};
            v += 4;
            continue;
        }
        const float r = s.b.x;
        const Vec2 centre = m.apply(s.a);
        const float reach = r * worldScale;
        if (centre.x + reach < cull.getMinX() || centre.x - reach > cull.getMaxX() ||
            centre.y + reach < cull.getMinY() || centre.y - reach > cull.getMaxY())
            continue;
        // The scale is fixed for the whole call, so equal radii mean the same cell. The start
        // value -1 matches no stored radius.
        if (r == lastRadius[0]) {
            cell = lastCell[0];
        } else if (r == lastRadius[1]) {
            cell = lastCell[1];
        } else {
            cell = &atlas.cellFor(r * pixelScale);
            lastRadius[1] = lastRadius[0];
            lastCell[1] = lastCell[0];
            lastRadius[0] = r;
            lastCell[0] = cell;
        }
        const float h = r * cell->halfPerRadius;
        // ex and ey are the half side carried through the matrix without its translation, so the
        // quad turns and skews with the node.
        const Vec2 o = px.apply(s.a), ex(px.a * h, px.b * h), ey(px.c * h, px.d * h);
        // Texture rows run down, so the square's top edge takes the smaller v.
        v[0] = {o - ex - ey, c, {cell->uvMin.x, cell->uvMax.y}};
        v[1] = {o + ex - ey, c, {cell->uvMax.x, cell->uvMax.y}};
        v[2] = {o - ex + ey, c, {cell->uvMin.x, cell->uvMin.y}};
        v[3] = {o + ex + ey, c, {cell->uvMax.x, cell->uvMin.y}};
        v += 4;
    }
    // With 10 shapes and 3 culled, v has moved 28 vertices, so 7 quads are used and the other 3,
    // or 12 vertices, go back to the renderer.
    const int unused = quads - static_cast<int>((v - out) / 4);
    renderer.dropLast(unused * 4, unused * 6);
}

}  // namespace engine
