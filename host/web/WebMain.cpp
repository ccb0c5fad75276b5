// The game's entry in the web page. The page passes the options of its address as arguments:
// "?autoplay" is the desktop's --autoplay; "?autoplay=clumsy" a pilot that plays each run as a
// clumsy player would (late, and off by about 70 ms), so it soon dies, and leaves the screens'
// buttons to the player. The resources are the package the page preloads.
#include <string>

#include "Game/Autopilot.h"
#include "Platform/GameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/web/WebPlatform.h"
#include "web/WebHost.h"

namespace {
// Given --autoplay, the autopilot plays from the start-up on.
class WebGameApp : public GameApp {
public:
    bool autoplay = false;
    AutopilotSkill skill{.playAgain = true};

    bool applicationDidFinishLaunching() override {
        bool ok = GameApp::applicationDidFinishLaunching();
        if (autoplay) Autopilot::install(skill);
        return ok;
    }
};
}  // namespace

int main(int argc, char** argv) {
    engine::logDebugTag("main", "starting the game");
    WebHost::install();
    // The page lives on after main returns, and so must the application.
    static WebGameApp app;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--autoplay") continue;
        app.autoplay = true;
        if (i + 1 < argc && AutopilotSkill::named(argv[i + 1], app.skill)) ++i;
    }
    engine::web::runInPage(app, GameApp::platformConfig(), "/Resources");
    return 0;
}
