// The game's entry in the web page. The page passes the options of its address as arguments
// ("?autoplay" is --autoplay); the resources are the package the page preloads.
#include <string>

#include "Platform/Main/AutoplayGameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/web/WebPlatform.h"
#include "web/WebHost.h"

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    WebHost::install();
    // The page lives on after main returns, and so must the application.
    static AutoplayGameApp app;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--autoplay") app.autoplay = true;
    engine::web::runInPage(app, GameApp::platformConfig(), "/Resources");
    return 0;
}
