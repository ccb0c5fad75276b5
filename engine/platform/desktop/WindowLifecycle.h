#pragma once
#include "engine/core/Application.h"

namespace engine::desktop {

// The desktop window's share in the app's lifecycle. Minimising sends the app to the background;
// losing the focus does too, but only when the app asks for it at that moment
// (Application::pausesOnFocusLoss). The app comes back to the foreground once the window is
// neither minimised nor out of focus for a reason that sent it away. Each background is paired
// with one foreground.
class WindowLifecycle {
public:
    explicit WindowLifecycle(Application& app) : app_(app) {}

    void minimized();
    void focusLost();
    // True when the app has just come back to the foreground (the loop restarts its clock).
    bool restored();
    bool focusGained();

    bool isInBackground() const { return minimized_ || unfocused_; }

private:
    void enterBackground();
    bool leaveBackgroundIfDone();
    Application& app_;
    bool minimized_ = false;
    bool unfocused_ = false;  // away because the focus left, not merely unfocused
};

}  // namespace engine::desktop
