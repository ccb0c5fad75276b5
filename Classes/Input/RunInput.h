#pragma once
#include <utility>

// What the player asks of the ring in one step of a run, whoever the player is: touch (and the
// autopilot, whose taps are touches) press through the input layer and the world's
// touchBegan, a replay presses at the steps it recorded, and the run's start presses once.
// The world reads it once a step (GameLayer::update), so every road to a jump is the same one.
class RunInput {
public:
    void pressJump() { jumpPressed_ = true; }
    // Whether a jump was pressed since the last step; reading it starts the next step afresh.
    bool takeJump() { return std::exchange(jumpPressed_, false); }
    bool getIsJumpPressed() const { return jumpPressed_; }
    void clear() { jumpPressed_ = false; }

private:
    bool jumpPressed_ = false;
};
