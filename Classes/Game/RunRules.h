#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"

// How the ring moves, in design points per second (positive up).
struct RingPhysics {
    float jumpSpeed = 212.5f;
    float gravity = -540;
    float minSpeed = -960;
    float maxSpeed = 960;
};

// The ring's two collision points in its own coordinates (origin at its lower-left corner).
struct RingRims {
    engine::Vec2 lower, upper;
};

// Which draw chooses which group: r < b1 the first, r < b2 the second, r < b3 the third.
struct LevelBounds {
    int b1 = 0, b2 = 0, b3 = 0;
};

// A run's distance in metres: whole blocks of RunRules::kDistanceBlock and a float part below
// one. A float alone stops counting steps of 1/30 m past 2^20 m (and miscounts them long
// before); the part rounds exactly as a float distance did until the first block is full, so a
// run shorter than that counts as it always has.
struct RunDistance {
    long long blocks = 0;  // metres in whole blocks
    float part = 0;
    double getMetres() const { return static_cast<double>(blocks) + static_cast<double>(part); }
    long long getWholeMetres() const { return blocks + static_cast<long long>(part); }
};

// The rules of a run that are plain arithmetic: the ring's motion, where it can be hit, whether
// a wire hits it, and how the next piece is drawn. The ring, the game layer, the autopilot and
// the course checker all play by these; nothing here needs a node, a texture or a director.
class RunRules {
public:
    static constexpr float kScrollSpeed = 120;    // the wire, design points per second
    static constexpr float kMetresPerSecond = 2;  // the score
    static constexpr float kCollisionRadius = 8;
    // Pieces join the wire without an effect until the run is this far (2.5 s of running).
    static constexpr float kFirstAnimatedDistance = 5;
    // Raised whenever the arithmetic below changes how a run plays (the pinned replay's test
    // fails then): replays of the old rules are refused instead of played to a wrong end.
    static constexpr int kRevision = 1;

    // The constants above, the ring's physics and the revision, as text: its digest is recorded
    // with every replay beside the digests of the course and the level table.
    static std::string describe();

    // The world's origin follows the run: once the wire has scrolled this far left (4.9 hours of
    // play), it and all its points move back right by as much. A power of two far above any
    // coordinate on the screen, so the move is exact for every point: the collision test sees
    // the very numbers it would have seen, and no coordinate grows past 2^22 however long the
    // run (beyond 2^25 a float cannot step by 2 any more: the wire would stop).
    static constexpr float kOriginShift = 2097152;  // 2^21 design points
    static constexpr float kDistanceBlock = 16384;  // metres, 2.3 hours of play

    // How far the world's origin moves right for a wire that stands at wireX: 0 or kOriginShift.
    static float originShiftFor(float wireX) { return wireX <= -kOriginShift ? kOriginShift : 0; }
    // Adds a step's metres to the distance.
    static void addDistance(RunDistance& distance, float metres);

    // One frame of the ring: gravity, then the speed clamp; returns how far it rises.
    static float stepRing(float& speed, const RingPhysics& physics, float dt);

    // Just inside the bottom and top rims, 2 points left of the ring's centre line.
    static RingRims collisionPoints(engine::Size ringSize, float radius);

    // A circle against a segment drawn halfWidth thick; on a hit, contact is the foot of the
    // perpendicular from the centre.
    static bool checkColiBetweenCircleAndSegment(const engine::Vec2& centre, float radius, const engine::Vec2& from,
                                                 const engine::Vec2& to, float halfWidth, engine::Vec2& contact);
    // Either collision circle touches a segment of the wire; contact (if given) as the
    // circle-against-segment test gives it.
    static bool touchesWire(const std::vector<engine::Vec2>& points, const engine::Vec2 circles[2], float radius,
                            float halfWidth, engine::Vec2* contact = nullptr);
    // The wire runs wholly above or below the two circles where the ring stands (at x); contact
    // (if given) is where the wire crosses x.
    static bool passesWire(const std::vector<engine::Vec2>& points, const engine::Vec2 circles[2], float x,
                           engine::Vec2* contact = nullptr);
    // A frame's test: touching, then passing. Bars too far from both circles to touch them are not
    // tried, with the same answer and contact.
    static bool hitsWire(const std::vector<engine::Vec2>& points, const engine::Vec2 circles[2], float radius,
                         float halfWidth, float x, engine::Vec2* contact = nullptr);
    // The wire's height at x, from the first bar that spans it; false where none does.
    static bool wireHeightAt(const std::vector<engine::Vec2>& points, float x, float& y);

    // The three weights of a level row as whole-number bounds, truncated at each step.
    static LevelBounds levelBounds(float p1, float p2, float p3);
    // The group (0, 1 or 2) of a draw r from 0 to b3 - 1.
    static int groupForDraw(const LevelBounds& bounds, int r);
    // A piece's effect for a draw r from 0 to 99: 1 scale, 2 blink, 0 none.
    static int animationForDraw(float scaleProbability, float blinkProbability, int r);
};
