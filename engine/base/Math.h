/*
 * Small value types for 2D geometry and colour, computed inline with no shared state. Points and
 * sizes make up rectangles, and a transform maps a rectangle by sending its corners through the
 * point version. Transforms combine by multiplication, with the right-hand one applied first, and
 * the inverse maps results back. Default construction gives zero geometry, the identity transform
 * and opaque white.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

// A point or vector in design points.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares exactly, with no tolerance, so two results that differ only by rounding are
    // unequal.
    constexpr bool operator==(const Vec2&) const = default;
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(Vec2 o) const { return (*this - o).length(); }
    static constexpr Vec2 zero() { return {0, 0}; }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    constexpr bool containsPoint(Vec2 p) const {
        // All four edges count as inside: a point on the border between two touching rectangles is
        // in both, and a rectangle of zero size still contains its origin. A negative width or
        // height contains nothing.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr AffineTransform identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The transform that applies `inner` first, then this one.
    constexpr AffineTransform operator*(const AffineTransform& inner) const {
        // The values follow field order: a, b, c, d, tx, ty. The inner translation passes through
        // this transform's linear part before this translation is added, so order matters: scale
        // by 2 times translate by (3, 0) gives tx = 6, the reverse gives tx = 3.
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A zero determinant squashes the plane onto a line or point and can't be undone; callers
        // get the identity, with no sign of failure. The test is exact, so a tiny determinant is
        // still inverted.
        if (det == 0) return identity();
        float id = 1.0f / det;
        // For a scale of 2 with tx = 6, det is 4 and id 0.25, giving a = 0.5 and tx = -12 * 0.25 =
        // -3. So 2 maps to 10, and 10 back to 2.
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    // Axis-aligned bounds of a transformed rectangle.
    Rect apply(const Rect& r) const {
        // Rotation or skew can make any corner the extreme one, so all four are mapped. A quarter
        // turn (a = 0, b = 1, c = -1, d = 0) takes a 4 by 2 rectangle at the origin to x = -2, y =
        // 0, width 2, height 4.
        Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                     apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
        // Starts from a real corner; starting from zero would stretch the bounds to include the
        // origin.
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
    static constexpr Color3B gray() { return {166, 166, 166}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

// Colour with channels as fractions 0..1.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

// std::lround for 0 <= x < 2^24 (colours, opacities, radii), without the library call that
// lround is on every build; halves round up, as lround rounds them away from zero.
constexpr int roundNonNegative(float x) {
    const int i = static_cast<int>(x);
    // Testing the remainder avoids adding 0.5 first, which in float arithmetic would lift the
    // value just below 0.5 to 1. Here 2.5 leaves 0.5 and gives 3, and 2.4 gives 2.
    return i + (x - static_cast<float>(i) >= 0.5f ? 1 : 0);
}

}  // namespace engine
