#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Game/Object/LineData.h"
#include "Game/Replay.h"
#include "Game/RunRules.h"
#include "Input/InputLayer.h"
#include "Input/RunInput.h"
#include "Input/TouchDelegate.h"
#include "engine/base/Math.h"
#include "engine/scene/Node.h"

class BackgroundNode;
class GameSceneInterface;
class LineObject;
class PlayerObject;
namespace engine {
class Sprite;
}

// The world of a run and its main loop: the scrolling background, the ring and its mask, the
// wire and the touch input. Every frame of the run it moves the ring, scrolls the wire left,
// trims it behind the ring and extends it ahead with a piece chosen by the level table, tests the
// ring against the wire and passes the distance to the game scene (its parent) as the score. A
// ring that touches the wire, or that the wire passes wholly above or below, dies.
class GameLayer : public engine::Node, public TouchDelegate {
public:
    // Child tags (equal to their z-orders).
    enum Tag {
        kTagBackground = 1,
        kTagPlayer = 2,
        kTagLine = 3,
        kTagPlayerMask = 4,
        kTagInput = 5,
        kTagExplosion = 6,
        kTagContactMark = 7,
    };

    // Fails only when the ring's sprite frame is missing (the main sheet is not loaded).
    static engine::RefPtr<GameLayer> create();
    // A run that plays the replay's taps instead of the player's, from the replay's seed.
    static engine::RefPtr<GameLayer> createWithReplay(const Replay& replay);
    bool init() override;

    // The second start tap: the update runs every frame from now on, and the ring jumps in the
    // first frame.
    void gameStart();
    // Stops the update and tells the game scene that the run is over.
    void gameEnd();
    // The player left the run (the pause screen's title button): touches are no run events.
    void leaveRun() { input.setIsRunGoing(false); }
    void update(float dt) override;

    InputLayer* getInputLayer() const;
    // The parent, if it is a game scene.
    GameSceneInterface* getGameScene() const;
    void onEnter() override;
    void onExit() override;
    PlayerObject* getPlayer() const { return player; }
    LineObject* getLine() const { return line; }

    // Chooses the next piece by the current level row and fills the next piece points; from 5 m
    // on the piece may start an effect on the wire.
    void randomNewLine();
    const std::vector<engine::Vec2>& getNextLinePoints() const { return nextLinePoints; }

    // The run's circle-against-segment test (RunRules), under the game layer's name.
    static bool checkColiBetweenCircleAndSegment(const engine::Vec2& centre, float radius, const engine::Vec2& from,
                                                 const engine::Vec2& to, float halfWidth, engine::Vec2& contact);
    // Both tests of a frame on the given wire points (layer coordinates): touching, then passing
    // wholly above or below the ring. On a hit the contact point is kept (getContactPoint).
    bool checkCollision(const std::vector<engine::Vec2>& points);
    // Where the last hit touched the wire (layer coordinates): the foot of the perpendicular on
    // the wire's centre line, or the wire's point under the ring when it passed wholly by.
    engine::Vec2 getContactPoint() const { return contactPoint; }

    void initValues();
    // The course pieces and the default line width; resets the level progression. A course file
    // the game cannot run on is replaced by a plain straight course.
    void initLevels();
    void initObjects();

    // Once the run has started, each touch that begins asks for one jump in the next frame. The
    // delegate's other reports change nothing in the world and keep their empty defaults.
    void touchBegan(engine::Vec2 location) override;

    // Metres run so far (see RunDistance for the whole count).
    float getDistance() const { return static_cast<float>(distance.getMetres()); }
    const RunDistance& getRunDistance() const { return distance; }
    void setDistance(float metres);
    float getScrollSpeed() const { return scrollSpeed; }
    void setScrollSpeed(float speed) { scrollSpeed = speed; }
    float getDefaultLineWidth() const { return defaultLineWidth; }
    bool getIsJumpRequested() const { return input.getIsJumpPressed(); }
    bool getIsJumpEnabled() const { return isJumpEnabled; }
    LineData* getStartLine() const { return startLine; }
    const std::vector<engine::RefPtr<LineData>>& getLevelLines(int level) const;

    // Steps of the run so far (the update's count since gameStart).
    long getRunStep() const { return runStep; }
    // This run as a replay: its seed, its taps so far and, once it has ended, how. At its death
    // a run that is not itself a replay writes it into the data folder as the last run, and as
    // the best run when it is the longest there.
    const Replay& getRecord() const { return record; }
    bool getIsReplay() const { return playback.has_value(); }
    // The player left the run (the pause screen's title button): a death after it writes no replay.

    // For tests and tools: the course file (default "data/ring_levels.tmx").
    static void setCourseFile(const std::string& fileName);
    static const std::string& getCourseFile();

private:
    void die();
    void addExplosion();
    void addContactMark();
    void useBuiltInCourse();

    // The parent getGameScene last looked at and what it found (a cast that costs as much as a
    // tenth of the frame's update); forgotten when the layer enters or leaves a scene.
    mutable const engine::Node* sceneLookedAt = nullptr;
    mutable GameSceneInterface* sceneFound = nullptr;
    engine::Size windowSize;
    PlayerObject* player = nullptr;  // child
    LineObject* line = nullptr;      // child
    engine::RefPtr<LineData> startLine;
    std::vector<engine::RefPtr<LineData>> level1Lines;
    std::vector<engine::RefPtr<LineData>> level2Lines;
    std::vector<engine::RefPtr<LineData>> level3Lines;
    std::vector<engine::Vec2> nextLinePoints;
    std::vector<engine::Vec2> framePoints;
    RunInput input;  // the step's jump, from touch, a replay or the run's start
    bool isJumpEnabled = false;
    float scrollSpeed = 120;
    RunDistance distance;
    float defaultLineWidth = 20;
    bool reportedEmptyLevel = false;
    engine::Vec2 contactPoint;
    long runStep = 0;
    Replay record;
    std::optional<Replay> playback;
    size_t nextReplayTap = 0;
};
