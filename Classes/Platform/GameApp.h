#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/platform/sdl/AppConfig.h"

// The one application object: start-up, and the freeze and thaw around the background.
class GameApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // Only a run in progress is interrupted when the desktop window loses its focus.
    bool pausesOnFocusLoss() override;

    // The folders below the resource root where the game's files are looked for.
    static const std::vector<std::string>& searchPaths();

    // How the game names itself to the platform layer: window title, data folder.
    static engine::sdl::AppConfig platformConfig();
};
