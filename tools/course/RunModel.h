#pragma once
#include <vector>

#include "Game/RingCorridor.h"
#include "Game/RunRules.h"
#include "engine/base/Math.h"

// A run as the game plays it on a 320x480 design screen, for tools that question the ring and
// the wire: the ring's motion and the collision test are the game's own rules (RunRules), the
// ring's size is read from its sprite sheet; no engine is started.
class RunModel {
public:
    // Reads the ring's size from "main_gameimage.plist" (through the game's search paths).
    // Fails with a log line.
    bool init();

    float getRingX() const { return ringX; }
    float getStartY() const { return startY; }
    float getWireY() const { return wireY; }
    // Where the wire stands when a run starts.
    float getWireStartX() const { return 0; }
    float getScrollStep() const { return RunRules::kScrollSpeed * frameTime; }
    float getFrameTime() const { return frameTime; }
    engine::Size getScreen() const { return screen; }
    engine::Size getRingSize() const { return ringSize; }
    // Rises per frame after a tap.
    const RingMotion& getMotion() const { return motion; }
    // Its speed in the k-th frame after a tap (as getMotion() counts them).
    float getSpeedAt(int k) const { return motion.speedAt(k); }
    // How far the collision test can reach either side of the ring for a wire of this width.
    float getReach(float lineWidth) const;
    // The lowest and highest y of the ring's collision points above its position.
    float getLowerOffset() const { return lowerOffset; }
    float getUpperOffset() const { return upperOffset; }
    float getCollisionRadius() const { return RunRules::kCollisionRadius; }

    // Lays the wire out with these points (its own coordinates) and this width.
    void setWire(const std::vector<engine::Vec2>& localPoints, float lineWidth);
    // The wire's points near the ring (screen coordinates) with the wire placed at x.
    std::vector<engine::Vec2> pointsNearRing(float wireX) const;
    // The game's test for a ring at height y against these points.
    bool hits(const std::vector<engine::Vec2>& points, float y) const;
    // The heights at which the ring survives the test against these points, found with the
    // game's test; the band is narrowed by a hair so that every height in it passes.
    HeightSet safeBand(const std::vector<engine::Vec2>& points) const;

private:
    const float frameTime = 1.0f / 60;
    // The design screen, and the ring in its middle as the game layer places it.
    const engine::Size screen{320, 480};
    float ringX = 160, startY = 240, wireY = 240;
    engine::Size ringSize;
    float lowerOffset = 0, upperOffset = 0, rimShift = 0;
    RingMotion motion;
    std::vector<engine::Vec2> wire;
    float halfWidth = 0;
};
