// The game's entry in the web page. The page passes the options of its address as arguments,
// always as pairs "--name" "value" (the value "" when the address gives none), so that a value
// is never read as an option: "?autoplay" is the desktop's --autoplay; "?autoplay=clumsy" a pilot
// that plays each run as a clumsy player would (late, and off by about 70 ms), so it soon dies,
// and leaves the screens' buttons to the player. Any other value leaves the game to the player.
// The resources are the package the page preloads.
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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name != "--autoplay") continue;
        if (AutopilotSkill::named(value, app.skill))
            app.autoplay = true;
        else
            engine::logTag("main", "autoplay=%s is not an autopilot (?autoplay or ?autoplay=clumsy): the player plays",
                           value.c_str());
    }
    engine::web::runInPage(app, GameApp::platformConfig(), "/Resources");
    return 0;
}
