#include "Game/Object/AnimationObject.h"

#include <limits>

namespace {
// A zero time means an instant move; dividing would give inf, or NaN for an empty range, and a
// NaN value would never reach a bound or settle again.
float speedFor(float range, float time) {
    if (time > 0) return range / time;
    return range > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}
}  // namespace

engine::RefPtr<AnimationObject> AnimationObject::create() { return engine::create<AnimationObject>(); }

bool AnimationObject::init() {
    minValue = 0;
    maxValue = 0;
    waitTimer = 0;
    currentValue = 0;
    isWaiting = false;
    isDone = true;
    return true;
}

void AnimationObject::start() {
    isDone = false;
    isGoingUp = true;
    isWaiting = false;
    isStopRequested = false;
    isFinishing = false;
    waitTimer = delayTime;
    upSpeed = speedFor(maxValue - minValue, animationUpTime);
    downSpeed = speedFor(maxValue - minValue, animationDownTime);
}

void AnimationObject::stop() { isStopRequested = true; }

bool AnimationObject::isDelayBeforeDone() const { return isFinishing && waitTimer < delayBeforeDone; }

void AnimationObject::settle() {
    currentValue = normalValue;
    isFinishing = delayBeforeDone > 0;
    isDone = !isFinishing;
    isWaiting = isFinishing;
    waitTimer = isFinishing ? delayBeforeDone : 0;
}

void AnimationObject::update(float dt) {
    if (isDone) return;

    if (isWaiting) {
        // Time left over past zero is dropped: nothing moves in the frame a pause ends.
        waitTimer -= dt;
        if (waitTimer <= 0) {
            isWaiting = false;
            waitTimer = delayTime;
            if (isFinishing) isDone = true;
        }
        return;
    }

    // Settling is decided before the move and before the bound test, so a step that crosses
    // both the normal value and a bound lands on the normal value.
    if (isGoingUp) {
        const bool mustSettle = isStopRequested && currentValue <= normalValue;
        if (dt > 0) currentValue += upSpeed * dt;
        if (mustSettle && currentValue >= normalValue) {
            settle();
        } else if (currentValue > maxValue) {
            currentValue = maxValue;
            isGoingUp = false;
            isWaiting = true;
        }
    } else {
        const bool mustSettle = isStopRequested && currentValue >= normalValue;
        if (dt > 0) currentValue -= downSpeed * dt;
        if (mustSettle && currentValue <= normalValue) {
            settle();
        } else if (currentValue < minValue) {
            currentValue = minValue;
            isGoingUp = true;
            isWaiting = true;
        }
    }
}
