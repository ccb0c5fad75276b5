/*
 * Keeps a copy of a piece's points and picks its effect at random from the two stored chances.
 */
#include "Game/Object/LineData.h"

#include "Game/RunRules.h"
#include "Utils/RandomHelper.h"

engine::RefPtr<LineData> LineData::create() { return engine::create<LineData>(); }

void LineData::setPoints(const std::vector<engine::Vec2>& newPoints) {
    // Self-assignment would change nothing.
    if (&newPoints == &points) return;
    points = newPoints;
}

int LineData::randomAnimationType() {
    return RunRules::animationForDraw(scaleProbability, blinkProbability, RandomHelper::getRandInt(0, 99));
}
