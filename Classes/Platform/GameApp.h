#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"

// The one application object: start-up, and the freeze and thaw around the background.
class GameApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The folders below the resource root where the game's files are looked for.
    static const std::vector<std::string>& searchPaths();

private:
    bool inBackground = false;
};
