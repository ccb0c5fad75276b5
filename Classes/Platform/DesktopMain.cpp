#include "GameApp.h"
#include "engine/platform/desktop/DesktopPlayer.h"

int main(int argc, char** argv) {
    GameApp app;
    return engine::desktop::runPlayer(app, argc, argv);
}
