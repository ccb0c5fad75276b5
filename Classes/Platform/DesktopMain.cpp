#include "Game/Autopilot.h"
#include "GameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/desktop/DesktopPlayer.h"

namespace {
// The desktop player's game: with --autoplay the autopilot plays run after run.
class DesktopGameApp : public GameApp {
public:
    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (engine::desktop::currentOptions().autoplay) Autopilot::install();
        return ok;
    }
};
} // namespace

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    DesktopGameApp app;
    return engine::desktop::runPlayer(app, argc, argv);
}
