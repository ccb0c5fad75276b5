// The game's entry in the phone library: SDL's phone activity loads the library and calls
// SDL_main on the thread it starts for the game. The host services are the JNI ones, which
// JNI_OnLoad installed when the library was loaded.
#include "Platform/GameApp.h"
#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlApp.h"

extern "C" __attribute__((visibility("default"))) int SDL_main(int /*argc*/, char* /*argv*/[]) {
    engine::logTag("main", "starting the game");
    GameApp app;
    return engine::sdl::runFullScreen(app, GameApp::platformConfig());
}
