#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Game/CourseLoader.h"
#include "Game/RingCorridor.h"
#include "course/RunModel.h"

// Checks a course file and its level table for the people who make courses: the authoring rules,
// and a proof with the game's own rules for the ring and the collision test that every piece can be threaded
// from every state in which the ring can arrive at it. Units: design points, frames of 1/60 s.
struct CheckOptions {
    std::string courseFile = "data/ring_levels.tmx";
    std::string levelsFile = "data/ring_levels.csv";
    // Frames of level wire after a piece that a ring leaving it must be able to live through;
    // a ring that would die even on a level wire has not left the piece alive.
    int settleFrames = 48;
    // Spread of a steady player's tap timing, in frames, for the difficulty figure.
    float timingSpread = 1.5f;
};

struct WidthResult {
    float lineWidth = 0;
    bool passable = false;
    std::string failure;        // what is impossible and where, when not passable
    int window = 0;             // tightest tap window on the best path, in frames (slack = window - 1)
    float tightAt = -1;         // where along the piece (file pixels) the ring is when that tap lands
    int worstWindow = 0;        // the same from the least convenient arrival state
    int taps = 0;               // taps on the best path
    float missChance = 0;       // chance (0..1) that a steady player misses a window of the best path
    float blindMissChance = 0;  // the same with twice the timing spread (the wire hidden)
};

struct PieceReport {
    std::string group;  // "start", "level1", ...
    int index = 0;      // within its group, from 1
    int objectId = 0;
    std::string name;
    float length = 0;  // design points
    float scaleChance = 0, blinkChance = 0;
    std::vector<std::string> faults;
    WidthResult atDefault, atWidest;
    // Longest time (s) the wire is hidden while this piece is still ahead of the ring, when it
    // starts a blink as it joins the wire; 0 for pieces that never blink.
    float hiddenAhead = 0;
    // Chance (%) that a steady player misses on this piece, its own effects weighed in.
    float difficulty = 0;

    std::string label() const;
};

struct CourseReport {
    std::string courseFile;
    std::vector<std::string> faults;  // course-wide faults; piece faults are in the pieces
    std::vector<PieceReport> pieces;
    float defaultWidth = 0, widestWidth = 0, thinnestWidth = 0;
    int maxFlashesPerSecond = 0;
    float longestHidden = 0;  // s, over a blink cycle
    std::map<std::string, float> groupDifficulty;
    int arrivalPhases = 0;
    float arrivalMeasure[2] = {0, 0};  // points of height summed over the arrival states, per width

    bool ok() const;
    // Every fault, one line each, with the piece it belongs to.
    std::vector<std::string> allFaults() const;
    void print(std::ostream& out) const;
};

// The states a ring can arrive in at a piece: by scroll phase (the junction's distance behind
// the ring in the arrival frame, in thousandths of a point), then by frames since the last tap.
using ArrivalStates = std::map<long, std::vector<HeightSet>>;

class CourseChecker {
public:
    explicit CourseChecker(CheckOptions options);
    CourseReport run();

private:
    struct Stretch;
    struct PieceRef {
        LineData* data = nullptr;
        PieceReport* report = nullptr;
    };

    bool load(CourseReport& report);
    void checkRules(CourseReport& report);
    void checkLevelTable(CourseReport& report);
    void checkBlinking(CourseReport& report);
    void checkPassable(CourseReport& report, int widthIndex, float lineWidth);
    void scoreDifficulty(CourseReport& report);

    Stretch buildStretch(const std::vector<engine::Vec2>& points, bool isStart, float phase, float lineWidth);
    std::vector<HeightSet> exits(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame) const;
    void measurePaths(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame, WidthResult& out);
    std::string replay(const Stretch& s, int frame, int k, float y);
    std::string replaySamples(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame);
    std::string describeFailure(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame,
                                float lineWidth) const;

    CheckOptions options;
    RunModel model;
    Course course;
    std::vector<PieceRef> levelPieces;
    PieceRef startPiece;
};
