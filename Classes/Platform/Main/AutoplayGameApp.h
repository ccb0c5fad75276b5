#pragma once
#include "Game/Autopilot.h"
#include "Platform/GameApp.h"

// The players' game: given --autoplay, the autopilot plays run after run from the title on.
class AutoplayGameApp : public GameApp {
public:
    bool autoplay = false;

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (autoplay) Autopilot::install();
        return ok;
    }
};
