/*
 * Keeps two independent reasons for being away, minimised and unfocused, and tells the app only
 * when the first one appears and when the last one goes.
 */
#include "engine/platform/desktop/WindowLifecycle.h"

#include "engine/storage/SettingsStore.h"

namespace engine::desktop {

void WindowLifecycle::enterBackground() {
    app_.applicationDidEnterBackground();
    // A desktop session may end while the game is away; keep what it has stored.
    SettingsStore::getInstance()->commit();
}

bool WindowLifecycle::leaveBackgroundIfDone() {
    if (isInBackground()) return false;
    app_.applicationWillEnterForeground();
    return true;
}

void WindowLifecycle::minimized() {
    if (minimized_) return;
    // Read before the flag is set, because isInBackground() is computed from the flags: losing the
    // focus and then being minimised enters the background once.
    bool was = isInBackground();
    minimized_ = true;
    if (!was) enterBackground();
}

void WindowLifecycle::focusLost() {
    if (unfocused_ || !app_.pausesOnFocusLoss()) return;
    bool was = isInBackground();
    unfocused_ = true;
    if (!was) enterBackground();
}

bool WindowLifecycle::restored() {
    if (!minimized_) return false;
    minimized_ = false;
    return leaveBackgroundIfDone();
}

bool WindowLifecycle::focusGained() {
    if (!unfocused_) return false;
    unfocused_ = false;
    return leaveBackgroundIfDone();
}

}  // namespace engine::desktop
