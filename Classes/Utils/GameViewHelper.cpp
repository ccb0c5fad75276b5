/*
 * Compares the window with the design canvas, using sizes from Director. The two cached scales
 * live in file-level variables, where a default Vec2 means not yet computed; the orientation and
 * aspect checks ask Director again at each call.
 */
#include "GameViewHelper.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"

using namespace engine;

namespace {
Vec2 g_bgScaleRate;
Vec2 g_nativeScale;
}  // namespace

Vec2 GameViewHelper::getBGScaleRate() {
    if (g_bgScaleRate != Vec2()) return g_bgScaleRate;
    g_bgScaleRate = getBGScaleRateFor(Director::getInstance()->getWinSize());
    return g_bgScaleRate;
}

Vec2 GameViewHelper::getBGScaleRateFor(Size win) {
    // A square window takes the landscape canvas. For example, 640x960 over 320x480 gives 2 and 2,
    // while 960x480 over 480x320 gives 2 and 1.5.
    Size base = win.width < win.height ? Size(320, 480) : Size(480, 320);
    return {win.width / base.width, win.height / base.height};
}

bool GameViewHelper::isOrientationPortrait() {
    Size visible = Director::getInstance()->getVisibleSize();
    return visible.width < visible.height;
}

bool GameViewHelper::isAspectRatioWidePortrait() {
    Size frame = Director::getInstance()->getFrameSize();
    // Turning the device does not change the answer: 768x1024 and 1024x768 both give 0.75 (true),
    // 640x1136 about 0.56 (false).
    float ratio = frame.width < frame.height ? frame.width / frame.height : frame.height / frame.width;
    return ratio > 2.0f / 3.0f;
}

Vec2 GameViewHelper::getNativeScreenScale() {
    if (g_nativeScale != Vec2()) return g_nativeScale;
    Size frame = Director::getInstance()->getFrameSize();
    log("native framesize = %f %f", frame.width, frame.height);
    Size visible = Director::getInstance()->getVisibleSize();
    log("visible size = %f %f", visible.width, visible.height);
    g_nativeScale = {visible.width / frame.width, visible.height / frame.height};
    return g_nativeScale;
}

void GameViewHelper::resetForTests() {
    g_bgScaleRate = {};
    g_nativeScale = {};
}
