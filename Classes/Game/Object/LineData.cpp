#include "Game/Object/LineData.h"

#include "Utils/RandomHelper.h"

engine::RefPtr<LineData> LineData::create() { return engine::create<LineData>(); }

void LineData::setPoints(const std::vector<engine::Vec2>& newPoints) {
    if (&newPoints == &points) return;
    points = newPoints;
}

int LineData::randomAnimationType() {
    const float s = scaleProbability * 100;
    const float b = blinkProbability * 100 + s;
    const float r = static_cast<float>(RandomHelper::getRandInt(0, 99));
    if (r < s) return 1;
    if (r < b) return 2;
    return 0;
}
