#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

// One wire piece of the course: its polyline (design points, relative to the piece's origin),
// the settings handed to the wire's scaling and blinking, and how likely each effect is.
class LineData : public engine::Ref {
public:
    static engine::RefPtr<LineData> create();
    bool init() { return true; }

    const std::vector<engine::Vec2>& getPoints() const { return points; }
    void setPoints(const std::vector<engine::Vec2>& newPoints);

    // Seconds, as the wire's blinking takes them.
    float getBlinkTime() const { return blinkTime; }
    void setBlinkTime(float v) { blinkTime = v; }
    float getBlinkDelay() const { return blinkDelay; }
    void setBlinkDelay(float v) { blinkDelay = v; }
    // Blinks per blink action; the game truncates it to an integer.
    float getBlinkCount() const { return blinkCount; }
    void setBlinkCount(float v) { blinkCount = v; }
    float getBlinkCanSee() const { return blinkCanSee; }
    void setBlinkCanSee(float v) { blinkCanSee = v; }
    // Seconds and factors of the base width, as the wire's scaling takes them.
    float getScaleUpTime() const { return scaleUpTime; }
    void setScaleUpTime(float v) { scaleUpTime = v; }
    float getScaleDownTime() const { return scaleDownTime; }
    void setScaleDownTime(float v) { scaleDownTime = v; }
    float getScaleDelay() const { return scaleDelay; }
    void setScaleDelay(float v) { scaleDelay = v; }
    float getMinScale() const { return minScale; }
    void setMinScale(float v) { minScale = v; }
    float getMaxScale() const { return maxScale; }
    void setMaxScale(float v) { maxScale = v; }
    // Chances from 0 to 1 that the piece scales or blinks when it joins the wire.
    float getScaleProbability() const { return scaleProbability; }
    void setScaleProbability(float v) { scaleProbability = v; }
    float getBlinkProbability() const { return blinkProbability; }
    void setBlinkProbability(float v) { blinkProbability = v; }

    // Draws the piece's effect: 1 scale, 2 blink, 0 none.
    int randomAnimationType();

private:
    std::vector<engine::Vec2> points;
    float blinkTime = 0;
    float blinkDelay = 0;
    float blinkCount = 0;
    float blinkCanSee = 0;
    float scaleUpTime = 0;
    float scaleDownTime = 0;
    float scaleDelay = 1;
    float minScale = 1;
    float maxScale = 1;
    float scaleProbability = 0;
    float blinkProbability = 0;
};
