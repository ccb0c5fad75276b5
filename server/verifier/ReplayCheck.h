#pragma once
#include <string>

#include "Game/Replay.h"

// Plays a replay in the game, headless and without drawing, and tells how the game ended it.
// One instance a process: it owns the director while it lives.
class ReplayCheck {
public:
    struct Played {
        bool ended = false;  // the ring touched the wire within the steps allowed
        long long distance = -1;
        long deathStep = -1;
        long runSteps = 0;
        // The taps the game played (those at or before the death); a replay with more holds
        // taps the run never reached.
        size_t tapsPlayed = 0;
        bool tapsAsRecorded = false;
    };

    ReplayCheck();
    ~ReplayCheck();
    ReplayCheck(const ReplayCheck&) = delete;
    ReplayCheck& operator=(const ReplayCheck&) = delete;

    // Plays at most maxRunSteps steps of the run (beyond that it counts as not ended).
    Played play(const Replay& replay, long maxRunSteps);

    const std::string& getCourseDigest() const { return courseDigest; }
    const std::string& getLevelsDigest() const { return levelsDigest; }

private:
    void launch(int width, int height);

    int frameWidth = 0, frameHeight = 0;
    std::string courseDigest, levelsDigest;
    std::string dataDir;
    struct App;
    App* app = nullptr;
};
