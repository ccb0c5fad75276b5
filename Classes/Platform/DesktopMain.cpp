#include "GameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/desktop/DesktopPlayer.h"

int main(int argc, char** argv) {
    engine::logTag("main", "starting the game");
    GameApp app;
    return engine::desktop::runPlayer(app, argc, argv);
}
