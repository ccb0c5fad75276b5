#pragma once
#include <functional>
#include <utility>

// What the player asks of the ring in one step of a run, whoever the player is: touch (and the
// autopilot, whose taps are touches) press through the input layer and the world's
// touchBegan, a replay presses at the steps it recorded, and the run's start presses once.
// The world reads it once a step (GameLayer::update), so every road to a jump is the same one.
// It also carries what the input layer needs to know of the run, so that the layer asks no
// node above it: whether the run is going, and where a start tap goes.
class RunInput {
public:
    void pressJump() { jumpPressed_ = true; }
    // Whether a jump was pressed since the last step; reading it starts the next step afresh.
    bool takeJump() { return std::exchange(jumpPressed_, false); }
    bool getIsJumpPressed() const { return jumpPressed_; }
    void clear() { jumpPressed_ = false; }

    // Set by the world at the run's start and end; touches are run events only in between.
    void setIsRunGoing(bool going) { runGoing_ = going; }
    bool getIsRunGoing() const { return runGoing_; }

    // Who takes the start taps (the world hands them to its scene). It returns false when nobody
    // took the tap: then the tap is not used up.
    void setStartTapHandler(std::function<bool()> handler) { startTap_ = std::move(handler); }
    bool tapToStart() { return startTap_ && startTap_(); }

private:
    bool jumpPressed_ = false;
    bool runGoing_ = false;
    std::function<bool()> startTap_;
};
