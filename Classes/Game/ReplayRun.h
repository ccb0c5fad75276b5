#pragma once
#include <functional>
#include <string>

#include "Game/Replay.h"
#include "engine/scene/Node.h"

class GameScene;

// Watching a replay as the app plays it: replaces the running scene with a run of the replay,
// follows it to its result screen and tells whether it ended as recorded.
class ReplayRun : public engine::Node {
public:
    static engine::RefPtr<ReplayRun> create(const Replay& replay);
    bool initWithReplay(const Replay& replay);
    ~ReplayRun() override;

    // Starts the run (the scene changes in the next step) and follows it every step.
    void start();
    // Called once, when the result screen has come in after the run.
    void setOnFinished(std::function<void()> callback) { onFinished = std::move(callback); }

    bool getIsFinished() const { return finished; }
    // How the watched run ended (-1 until it has).
    long long getDistance() const { return played.distance; }
    long getDeathStep() const { return played.deathStep; }
    const Replay& getReplay() const { return replay; }
    // The run ended as the recording says (in its step, and at its distance when it gives one);
    // a recording that does not say how it ended agrees with any ending.
    bool getIsAsRecorded() const;
    // One line for the player's output: what the run did, and the recording if it differs.
    std::string summary() const;

private:
    void watch();

    Replay replay;
    Replay played;
    engine::RefPtr<GameScene> scene;
    bool begun = false;
    bool finished = false;
    std::function<void()> onFinished;
};
