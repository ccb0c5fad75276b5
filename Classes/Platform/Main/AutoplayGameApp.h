#pragma once
#include "Game/Autopilot.h"
#include "Platform/GameApp.h"

// The players' game: given --autoplay, the autopilot plays from the start-up on, by default
// flawlessly and run after run from the title.
class AutoplayGameApp : public GameApp {
public:
    bool autoplay = false;
    AutopilotSkill skill{.playAgain = true};

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (autoplay) Autopilot::install(skill);
        return ok;
    }
};
