/*
 * Starts the desktop game: installs the host services, then hands the application and its options
 * to the player, whose exit code main returns.
 */
#include "Game/Autopilot.h"
#include "Platform/GameApp.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/platform/desktop/DesktopPlayer.h"

namespace {
bool g_autoplay = false;

// The desktop player's game: with --autoplay the autopilot plays run after run.
class DesktopGameApp : public GameApp {
public:
    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        // Runs after the base start-up, whatever that returned.
        if (g_autoplay) Autopilot::install();
        return ok;
    }
};
}  // namespace

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    DesktopHost::install();
    DesktopGameApp app;
    // The player gets the flag's address, so the option reaches g_autoplay without passing through
    // the application.
    engine::desktop::PlayerConfig config{GameApp::platformConfig(),
                                         {{"--autoplay", "let the autopilot play", &g_autoplay}}};
    return engine::desktop::runPlayer(app, config, argc, argv);
}
