/*
 * Forwards the screen measures to GameViewHelper and builds the release date as a time_t.
 */
#include "CommonFunction.h"

#include "GameViewHelper.h"

engine::Size CommonFunction::getBGScaleRate() {
    engine::Vec2 r = GameViewHelper::getBGScaleRate();
    return {r.x, r.y};
}

float CommonFunction::getAdHeight() { return GameViewHelper::getAdHeight(); }

bool CommonFunction::isOrientationPortrait() { return GameViewHelper::isOrientationPortrait(); }

time_t CommonFunction::getEntryReleaseDate() {
    // Zeroed first, so the time of day is midnight; mktime reads it as local time, so the result
    // varies with the device's time zone.
    std::tm t{};
    t.tm_year = 2013 - 1900;
    t.tm_mon = 8;  // September
    t.tm_mday = 9;
    t.tm_isdst = -1;  // let the C library decide on daylight-saving time
    return std::mktime(&t);
}
