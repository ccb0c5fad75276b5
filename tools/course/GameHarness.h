#pragma once
#include <string>
#include <vector>

#include "Game/GameLayer.h"
#include "Game/RingCorridor.h"
#include "engine/base/Math.h"
#include "engine/scene/Scene.h"

class LineObject;
class PlayerObject;

// The game's own world, set up headless on a 320x480 design screen (640x960 pixels, content
// scale 2), for tools that question the ring and the wire: the ring's motion, the game's
// collision test for any wire, and the wire's own effects. One per process at a time.
class GameHarness {
public:
    // Loads the sprite sheet the ring needs and builds a game layer on the given course and
    // level table (resolved through the game's search paths, or absolute). Fails with a log line.
    bool init(const std::string& courseFile, const std::string& levelsFile);
    ~GameHarness();

    GameLayer* getLayer() const { return layer; }
    PlayerObject* getRing() const;
    LineObject* getWire() const;

    float getRingX() const { return ringX; }
    float getStartY() const { return startY; }
    float getWireY() const { return wireY; }
    // Where the wire stands when a run starts.
    float getWireStartX() const { return wireStartX; }
    float getScrollStep() const { return scrollStep; }
    float getFrameTime() const { return frameTime; }
    engine::Size getScreen() const { return screen; }
    // The ring measured with its own frame step: rises per frame after a tap.
    const RingMotion& getMotion() const { return motion; }
    // Its speed in the k-th frame after a tap (as getMotion() counts them).
    float getSpeedAt(int k) const { return speeds[static_cast<size_t>(motion.clampIndex(k) - 1)]; }
    // How far the collision test can reach either side of the ring for a wire of this width.
    float getReach(float lineWidth) const;
    // The lowest and highest y of the ring's collision points above its position.
    float getLowerOffset() const { return lowerOffset; }
    float getUpperOffset() const { return upperOffset; }
    float getCollisionRadius() const;

    // Lays the wire out with these points (its own coordinates) and this width.
    void setWire(const std::vector<engine::Vec2>& localPoints, float lineWidth);
    // The wire's points near the ring (layer coordinates) with the wire placed at x.
    std::vector<engine::Vec2> pointsNearRing(float wireX) const;
    // The game's test for a ring at height y against these points.
    bool hits(const std::vector<engine::Vec2>& points, float y) const;
    // The heights at which the ring survives the test against these points, found with the
    // game's test; the band is narrowed by a hair so that every height in it passes.
    HeightSet safeBand(const std::vector<engine::Vec2>& points) const;

    // Runs one frame of the engine (actions and timers) for effects on the wire.
    void stepEngine(float dt);

private:
    engine::RefPtr<engine::Scene> scene;
    GameLayer* layer = nullptr;
    float ringX = 0, startY = 0, wireY = 0, wireStartX = 0;
    float scrollStep = 0, frameTime = 0;
    float lowerOffset = 0, upperOffset = 0;
    engine::Size screen;
    RingMotion motion;
    std::vector<float> speeds;
};
