#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Game/RingCorridor.h"
#include "engine/base/Math.h"
#include "engine/scene/Node.h"

class GameLayer;
class WindowPlanner;

// How well the autopilot plays. The default is a flawless player; a human-like one sees late and
// taps a little early or late.
struct AutopilotSkill {
    // Frames between deciding on a tap and the finger landing; the plan is made that much ahead.
    int reactionFrames = 0;
    // Spread (standard deviation) of when a planned tap lands, in frames.
    float timingSpread = 0;
    // The spread grows by this factor while the wire is hidden by a blink.
    float blindSpreadFactor = 1.5f;
    // A practised player knows the wire may start to swell at any moment, to this many times its
    // resting width in this many seconds, and keeps room for it; a factor of 1 plays by the width
    // as drawn.
    float swellFactor = 1.5f;
    float swellSeconds = 0.6f;
    // Seed of the autopilot's own timing noise (the game's random draws are not touched).
    uint32_t seed = 1;
    // Press start on the title screen and retry on the result screen, run after run.
    bool playAgain = false;

    // A clumsy player: late, and off by about 70 ms, so it soon dies; it leaves the screens'
    // buttons to the player (`--autoplay clumsy` on the desktop, "?autoplay=clumsy" on the web).
    static AutopilotSkill clumsy() { return {.reactionFrames = 12, .timingSpread = 4, .swellFactor = 1}; }
    // A good but not flawless player, run after run: late by 200 ms and off by about 17 ms, so
    // most runs last two to four minutes of game time (for tests of long runs).
    static AutopilotSkill steady() { return {.reactionFrames = 12, .timingSpread = 1, .playAgain = true}; }
    // The skill an option names: "" the practised player that plays run after run, "clumsy",
    // "steady";
    // false for another name.
    static bool named(const std::string& name, AutopilotSkill& out);
};

// A player that plays the real game only by tapping, through the same touch events as a finger,
// and sees only what a player sees: the wire on the screen (and what it remembers of it while a
// blink hides it) and the ring. It knows the ring's feel (how high a tap throws it, how it falls),
// as a practised player does.
//
// After the world's frame it works out from the wire ahead which frames a tap could land in and
// still leave a way on (a window), and taps in the window, and at the place in it, that leaves
// the most room either side for this tap and the ones after it. A plan is kept for the two
// frames after it (a player does not think anew every 17 ms): a tap it aims at lands where it
// aimed.
//
// Attach it to the director (it runs as an engine timer, after the frame's updates); it plays
// whatever game scene is running.
class Autopilot : public engine::Node {
public:
    static engine::RefPtr<Autopilot> create(const AutopilotSkill& skill = {});
    bool init(const AutopilotSkill& skill);
    ~Autopilot() override;

    // Starts or stops playing every frame.
    void attach();
    void detach();
    bool getIsAttached() const { return attached; }
    // True while any autopilot plays: a run that ends so is the autopilot's, not the player's.
    static bool getIsAnyAttached();

    // The desktop player's --autoplay: one autopilot for the process that plays run after run,
    // from the title screen on. Calling it again replaces the skill.
    static Autopilot* install(const AutopilotSkill& skill = {.playAgain = true});
    static void uninstall();
    static Autopilot* getInstalled();

    // One frame of play: look, plan, maybe tap. attach() calls it every frame.
    void playFrame();

    const AutopilotSkill& getSkill() const { return skill; }
    int getTapCount() const { return taps; }
    int getRunCount() const { return runs; }
    // Frames of the current run seen so far (0 before a run starts).
    int getRunFrame() const { return runFrame; }
    // How many frames ahead the last plan could see.
    int getLastHorizon() const { return lastHorizon; }
    // A line per frame of play saying what it saw and chose, for people who wonder why it died.
    void setTrace(std::function<void(const std::string&)> trace) { traceLine = std::move(trace); }

private:
    void reset();
    void tap();
    void playRun(GameLayer* layer);
    // The finger goes down for a tap aimed at run frame `target`, landing as the skill lands it.
    void commitTap(long target, bool visible);
    void pressScreenButtons();
    // The ring's chances against the wire as remembered, for a frame `ahead` frames from now.
    bool bandFor(int ahead, HeightSet& band);
    // The heights of the ring's middle that the wire near it (`near`) leaves safe, around where
    // it runs at the ring; false when there are none.
    bool safeSpan(float wireY, float halfWidth, float& lo, float& hi);
    bool searchSpan(float wireY, float halfWidth, float& lo, float& hi) const;
    // The widest the wire may be that many frames from now.
    float widthAhead(int ahead) const;
    // The wire now seen ends on the bar the guesses were made from.
    bool extendsTheSameBar() const;
    bool hitsAt(const std::vector<engine::Vec2>& points, float y, float halfWidth) const;
    void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    AutopilotSkill skill;
    RingMotion motion;
    std::mt19937 noise;
    bool attached = false;
    int taps = 0;
    int runs = 0;

    // One run, as seen.
    const GameLayer* currentLayer = nullptr;  // only compared, never followed
    bool running = false;
    int runFrame = 0;
    int stillFrames = 0;
    int idleFrames = 0;
    float lastRingY = 0;
    int phase = 1;  // frames since the ring's last tap, as RingMotion counts them
    bool tapped = false;
    long pendingTap = -1;  // run frame in which a committed tap lands
    long windowStart = -1;
    long keptAim = -1;  // the last plan's aim, kept for keptFor more frames instead of planning
    int keptFor = 0;
    int lastHorizon = 0;

    // The wire as remembered, in course coordinates (screen x plus the distance scrolled).
    std::vector<engine::Vec2> wire;
    float knownUpTo = 0;         // course x up to which the wire has been seen
    bool wireRunsRight = false;  // no point of the remembered wire left of the one before
    float scrolled = 0;          // distance scrolled since the run began
    float step = 2;              // scroll per frame, as last measured
    std::vector<engine::Vec2> lastSeen;
    float drawnWidth = 0;    // as last seen
    int widthSeenAt = 0;     // run frame of that look
    float restingWidth = 0;  // at the start of the run
    // Bands by run frame and width (in half points), where the wire was seen and where guessed
    // (the guesses of one look only); slots by run frame, modulo their count.
    struct CachedBand {
        long key = -1;
        unsigned generation = 0;
        // The safe span, before a guess's widening; none where found is false.
        bool found = false;
        float lo = 0, hi = 0;
    };
    static constexpr size_t kBandCacheSize = 128;
    std::vector<CachedBand> bandCache, guessCache;
    unsigned guessGeneration = 1;
    engine::Vec2 guessCorner, guessEnd;  // the last bar seen when the guesses were made
    // Working storage of a frame's plan, kept so that playing allocates nothing.
    std::vector<engine::Vec2> seen, near;
    HeightSet safeHeights;
    Corridor corridor;
    std::unique_ptr<WindowPlanner> planner;
    float ringX = 0;
    float lowerRim = 0, upperRim = 0, rimShift = 0, rimRadius = 0;
    std::function<void(const std::string&)> traceLine;
};
