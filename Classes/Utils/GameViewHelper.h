#pragma once
#include "engine/base/Math.h"

// How the window compares with the 320x480 design canvas.
class GameViewHelper {
public:
    // Window size over the design canvas of the window's orientation; computed at the first
    // call and kept for the life of the process.
    static engine::Vec2 getBGScaleRate();
    // The same rate for a window of that size, worked out afresh: screens that lay themselves
    // out again for a new window use it.
    static engine::Vec2 getBGScaleRateFor(engine::Size window);
    // Visible width strictly below visible height.
    static bool isOrientationPortrait();
    // Closer to square than 2:3 (short side over long side, strictly above 2/3).
    static bool isAspectRatioWidePortrait();
    // Design points reserved for an ad banner.
    static float getAdHeight() { return 50.0f; }
    // Visible size over frame size; computed once, logged the first time.
    static engine::Vec2 getNativeScreenScale();
    // Tests start again from "not yet computed".
    static void resetForTests();
};
