#pragma once
#include "engine/base/Ref.h"

// Drives one value back and forth between min and max at constant speeds, pausing at each bound,
// until stop(); then it runs on to the normal value, snaps to it, optionally waits
// getDelayBeforeDone() seconds more, and reports done. Not a node: the owner calls update(dt)
// once per frame and reads getCurrentValue(). Times are in seconds.
class AnimationObject : public engine::Ref {
public:
    // Idle (done) with every value 0.
    static engine::RefPtr<AnimationObject> create();
    bool init();

    float getMinValue() const { return minValue; }
    void setMinValue(float v) { minValue = v; }
    float getMaxValue() const { return maxValue; }
    void setMaxValue(float v) { maxValue = v; }
    float getNormalValue() const { return normalValue; }
    void setNormalValue(float v) { normalValue = v; }
    // Length of each pause at a bound.
    float getDelayTime() const { return delayTime; }
    void setDelayTime(float v) { delayTime = v; }
    float getCurrentValue() const { return currentValue; }
    void setCurrentValue(float v) { currentValue = v; }
    // Seconds for a full rise from min to max, and a full fall back.
    float getAnimationUpTime() const { return animationUpTime; }
    void setAnimationUpTime(float v) { animationUpTime = v; }
    float getAnimationDownTime() const { return animationDownTime; }
    void setAnimationDownTime(float v) { animationDownTime = v; }
    bool getIsDone() const { return isDone; }
    // Extra wait after settling and before done; 0 or less means none.
    float getDelayBeforeDone() const { return delayBeforeDone; }
    void setDelayBeforeDone(float v) { delayBeforeDone = v; }

    // (Re)starts with a rise from the current value. Speeds are fixed here from the bounds and
    // times set so far.
    void start();
    // The value moves on until it next reaches the normal value in its direction of travel.
    void stop();
    void update(float dt);
    // True while the final wait runs and at least one frame of it has passed.
    bool isDelayBeforeDone() const;

private:
    void settle();

    float minValue = 0;
    float maxValue = 0;
    float normalValue = 0;
    float delayTime = 0;
    float currentValue = 0;
    float animationUpTime = 0;
    float animationDownTime = 0;
    bool isDone = false;
    float delayBeforeDone = 0;
    float waitTimer = 0;
    bool isGoingUp = false;
    bool isWaiting = false;
    bool isStopRequested = false;
    float upSpeed = 0;
    float downSpeed = 0;
    bool isFinishing = false;
};
