// The game's entry in the phone library: SDL's phone activity loads the library and calls
// SDL_main on the thread it starts for the game. The host services are the JNI ones, which
// JNI_OnLoad installed when the library was loaded.
#include <string>

#include "Platform/GameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlApp.h"
#include "engine/resources/FileUtils.h"

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    engine::logDebugTag("main", "starting the game");
    // The activity's arguments: the folder it unpacked the resources to, since files packed
    // in the app are no files that the engine's readers can open.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--resources") engine::FileUtils::getInstance()->setResourceRoot(argv[++i]);
    GameApp app;
    return engine::sdl::runFullScreen(app, GameApp::platformConfig());
}
