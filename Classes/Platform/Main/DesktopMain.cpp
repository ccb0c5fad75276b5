#include "Platform/Main/AutoplayGameApp.h"
#include "desktop/DesktopHost.h"
#include "engine/base/Log.h"
#include "engine/platform/desktop/DesktopPlayer.h"

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    DesktopHost::install();
    AutoplayGameApp app;
    engine::desktop::PlayerConfig config{GameApp::platformConfig(),
                                         {{"--autoplay", "let the autopilot play", &app.autoplay}}};
    return engine::desktop::runPlayer(app, config, argc, argv);
}
