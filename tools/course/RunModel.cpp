#include "course/RunModel.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/SpriteFrameCache.h"

using namespace engine;

namespace {
// How far from the ring the wire's points are handed to the test: more than any reach.
const float kNearRing = 48;
// Safe bands are narrowed by this much at each end, so that every height inside passes the test.
const float kBandMargin = 1e-3f;
}  // namespace

bool RunModel::init() {
    Size pixels;
    if (!SpriteFrameCache::readFrameSize("main_gameimage.plist", "game_player_2.png", pixels)) return false;
    // The sheet is drawn at the content scale factor 2.
    ringSize = pixels * 0.5f;
    const RingRims rims = RunRules::collisionPoints(ringSize, getCollisionRadius());
    lowerOffset = std::min(rims.lower.y, rims.upper.y) - ringSize.height * 0.5f;
    upperOffset = std::max(rims.lower.y, rims.upper.y) - ringSize.height * 0.5f;
    rimShift = rims.lower.x - ringSize.width * 0.5f;
    motion = RingMotion::fromPhysics(RingPhysics(), frameTime);
    return true;
}

float RunModel::getReach(float lineWidth) const {
    // The test looks no further than this from a collision centre along the wire.
    const float r = getCollisionRadius();
    const float across = r + lineWidth * 0.5f;
    return std::fabs(rimShift) + std::sqrt(r * r + across * across);
}

void RunModel::setWire(const std::vector<Vec2>& localPoints, float lineWidth) {
    wire = localPoints;
    halfWidth = lineWidth * 0.5f;
}

std::vector<Vec2> RunModel::pointsNearRing(float wireX) const {
    size_t first = wire.size(), last = 0;
    for (size_t i = 0; i + 1 < wire.size(); ++i) {
        if (wire[i + 1].x + wireX < ringX - kNearRing || wire[i].x + wireX > ringX + kNearRing) continue;
        first = std::min(first, i);
        last = std::max(last, i + 1);
    }
    std::vector<Vec2> near;
    if (first >= wire.size()) return near;
    for (size_t i = first; i <= last; ++i) near.push_back(wire[i] + Vec2(wireX, wireY));
    return near;
}

bool RunModel::hits(const std::vector<Vec2>& points, float y) const {
    const Vec2 circles[2] = {{ringX + rimShift, y + lowerOffset}, {ringX + rimShift, y + upperOffset}};
    return RunRules::hitsWire(points, circles, getCollisionRadius(), halfWidth, ringX);
}

HeightSet RunModel::safeBand(const std::vector<Vec2>& points) const {
    if (points.size() < 2) return {};
    // Start from the ring centred on the wire where it stands.
    float wireAtRing = points.front().y;
    RunRules::wireHeightAt(points, ringX, wireAtRing);
    const float centre = wireAtRing - (lowerOffset + upperOffset) * 0.5f;
    const float span = upperOffset - lowerOffset;
    float seed = NAN;
    for (float d = 0; d <= span * 0.5f && std::isnan(seed); d += 0.25f) {
        if (!hits(points, centre + d))
            seed = centre + d;
        else if (!hits(points, centre - d))
            seed = centre - d;
    }
    if (std::isnan(seed)) return {};

    auto edge = [&](float step) {
        float safe = seed, unsafe = seed;
        for (int i = 1; i <= 200; ++i) {
            unsafe = seed + step * static_cast<float>(i);
            if (hits(points, unsafe)) break;
            safe = unsafe;
        }
        for (int i = 0; i < 24; ++i) {
            const float mid = (safe + unsafe) * 0.5f;
            (hits(points, mid) ? unsafe : safe) = mid;
        }
        return safe;
    };
    const float hi = edge(1.0f), lo = edge(-1.0f);
    // The band is one interval for any wire that runs left to right; make sure of it.
    // (Integer counters: a float stepped by a fraction drifts, and the count of steps with it.)
    for (int row = 0; lo + 0.5f * static_cast<float>(row) < hi; ++row)
        if (hits(points, lo + 0.5f * static_cast<float>(row))) {
            HeightSet scanned;
            float runStart = NAN;
            const long steps = std::lround(2 * span / 0.05f);
            for (long i = 0; i <= steps; ++i) {
                const float s = seed - span + 0.05f * static_cast<float>(i);
                const bool ok = !hits(points, s);
                if (ok && std::isnan(runStart)) runStart = s;
                if (!ok && !std::isnan(runStart)) {
                    scanned.add(runStart + 0.05f, s - 0.05f);
                    runStart = NAN;
                }
            }
            return scanned;
        }
    return HeightSet::of(lo + kBandMargin, hi - kBandMargin);
}
