#include "Game/RunRules.h"

#include <algorithm>
#include <cstdio>

using engine::Vec2;

std::string RunRules::describe() {
    const RingPhysics ring;
    // %a writes each float's exact bits, whatever the platform's decimal printing.
    char text[512];
    std::snprintf(text, sizeof text,
                  "revision %d\nring %a %a %a %a\nradius %a\nscroll %a\nmetres %a\nfirst-animated %a\n", kRevision,
                  static_cast<double>(ring.jumpSpeed), static_cast<double>(ring.gravity),
                  static_cast<double>(ring.minSpeed), static_cast<double>(ring.maxSpeed),
                  static_cast<double>(kCollisionRadius), static_cast<double>(kScrollSpeed),
                  static_cast<double>(kMetresPerSecond), static_cast<double>(kFirstAnimatedDistance));
    return text;
}

float RunRules::stepRing(float& speed, const RingPhysics& physics, float dt) {
    speed += physics.gravity * dt;
    if (speed < physics.minSpeed) speed = physics.minSpeed;
    if (speed > physics.maxSpeed) speed = physics.maxSpeed;
    return speed * dt;
}

void RunRules::addDistance(RunDistance& distance, float metres) {
    distance.part += metres;
    // The part stays below a block; taking a block from [block, 2 block) is exact.
    if (distance.part >= kDistanceBlock) {
        distance.part -= kDistanceBlock;
        distance.blocks += static_cast<long long>(kDistanceBlock);
    }
}

RingRims RunRules::collisionPoints(engine::Size ringSize, float radius) {
    const double w = ringSize.width, h = ringSize.height, r = radius;
    return {Vec2(static_cast<float>(w * 0.5 - 2), static_cast<float>(r * 0.5 + 10)),
            Vec2(static_cast<float>(w * 0.5 - 2), static_cast<float>(h - r * 0.5 - 6))};
}

namespace {
// The circle-against-segment test, inlined into the loops that run it for many bars.
[[gnu::always_inline]] inline bool circleTouchesSegment(const Vec2& centre, float radius, const Vec2& from,
                                                        const Vec2& to, float halfWidth, Vec2& contact) {
    const Vec2 v = centre - from;
    const Vec2 s = to - from;
    const float ss = s.dot(s);
    // A segment of no length has no direction: measure from its end.
    const Vec2 proj = ss > 0 ? s * (v.dot(s) / ss) : Vec2::zero();
    const Vec2 perp = v - proj;
    if (perp.lengthSquared() > halfWidth * halfWidth + radius * radius + 2 * radius * halfWidth) return false;
    // Only near the segment: inside the circle around its middle that reaches past its ends.
    const Vec2 mid = (from + to) * 0.5f;
    if ((centre - mid).lengthSquared() < ss / 4 + radius * radius) {
        contact = from + proj;
        return true;
    }
    return false;
}
}  // namespace

bool RunRules::checkColiBetweenCircleAndSegment(const Vec2& centre, float radius, const Vec2& from, const Vec2& to,
                                                float halfWidth, Vec2& contact) {
    return circleTouchesSegment(centre, radius, from, to, halfWidth, contact);
}

bool RunRules::touchesWire(const std::vector<Vec2>& points, const Vec2 circles[2], float radius, float halfWidth,
                           Vec2* contact) {
    Vec2 at;
    for (size_t i = 1; i < points.size(); ++i)
        for (int j = 0; j < 2; ++j)
            if (checkColiBetweenCircleAndSegment(circles[j], radius, points[i - 1], points[i], halfWidth, at)) {
                if (contact) *contact = at;
                return true;
            }
    return false;
}

bool RunRules::passesWire(const std::vector<Vec2>& points, const Vec2 circles[2], float x, Vec2* contact) {
    // Threaded means the wire runs between the two circles where the ring stands.
    const Vec2& top = circles[0].y < circles[1].y ? circles[1] : circles[0];
    const Vec2& bottom = circles[0].y < circles[1].y ? circles[0] : circles[1];
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec2& a = points[k];
        const Vec2& b = points[k + 1];
        if (!(a.x <= x && x <= b.x) || a.x == b.x) continue;
        const float t = (x - a.x) / (b.x - a.x);
        const float y = a.y + (b.y - a.y) * t;
        if (y > top.y || y < bottom.y) {
            if (contact) *contact = Vec2(x, y);
            return true;
        }
    }
    return false;
}

namespace {
float magnitude(float f) { return f < 0 ? -f : f; }

// touchesWire's answer and contact, with the bars that cannot touch a circle left out: the bars
// and circles are tried in the same order, so the first that touches is the same. The circle test
// holds only inside the circle around a bar's middle that reaches r past its ends, and within
// r + h of its line, so a touching centre lies within 2r + h of the bar's box along each axis
// (r + h in fact); the 16 points more are far above the test's rounding at any coordinate below
// 2^22. A NaN anywhere makes no comparison true, and then nothing is left out.
bool touchesWireNear(const std::vector<Vec2>& points, const Vec2 circles[2], float radius, float halfWidth,
                     Vec2* contact) {
    const float margin = 2 * magnitude(radius) + magnitude(halfWidth) + 16;
    struct Reach {
        float left, right, bottom, top;
        bool missedBy(const Vec2& a, const Vec2& b) const {
            return (a.x < left && b.x < left) || (a.x > right && b.x > right) || (a.y < bottom && b.y < bottom) ||
                   (a.y > top && b.y > top);
        }
    };
    const Reach reach[2] = {
        {circles[0].x - margin, circles[0].x + margin, circles[0].y - margin, circles[0].y + margin},
        {circles[1].x - margin, circles[1].x + margin, circles[1].y - margin, circles[1].y + margin}};
    Vec2 at;
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec2& a = points[i - 1];
        const Vec2& b = points[i];
        for (int j = 0; j < 2; ++j)
            if (!reach[j].missedBy(a, b) && circleTouchesSegment(circles[j], radius, a, b, halfWidth, at)) {
                if (contact) *contact = at;
                return true;
            }
    }
    return false;
}
}  // namespace

bool RunRules::hitsWire(const std::vector<Vec2>& points, const Vec2 circles[2], float radius, float halfWidth, float x,
                        Vec2* contact) {
    return touchesWireNear(points, circles, radius, halfWidth, contact) || passesWire(points, circles, x, contact);
}

bool RunRules::wireHeightAt(const std::vector<Vec2>& points, float x, float& y) {
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec2& a = points[k];
        const Vec2& b = points[k + 1];
        if (!(a.x <= x && x <= b.x) || a.x == b.x) continue;
        y = a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
        return true;
    }
    return false;
}

LevelBounds RunRules::levelBounds(float p1, float p2, float p3) {
    LevelBounds b;
    b.b1 = static_cast<int>(p1);
    b.b2 = static_cast<int>(p2 + static_cast<float>(b.b1));
    b.b3 = static_cast<int>(p3 + static_cast<float>(b.b2));
    return b;
}

int RunRules::groupForDraw(const LevelBounds& bounds, int r) { return r < bounds.b1 ? 0 : r < bounds.b2 ? 1 : 2; }

int RunRules::animationForDraw(float scaleProbability, float blinkProbability, int r) {
    const float s = scaleProbability * 100;
    const float b = blinkProbability * 100 + s;
    const float draw = static_cast<float>(r);
    if (draw < s) return 1;
    if (draw < b) return 2;
    return 0;
}
