#pragma once
#include <ctime>

#include "engine/base/Math.h"

// Small helpers shared by the screens.
class CommonFunction {
public:
    static engine::Size getBGScaleRate();
    static float getAdHeight();
    static bool isOrientationPortrait();
    // The game's release: 9 September 2013, 00:00:00 local time.
    static time_t getEntryReleaseDate();
};
