#pragma once

namespace engine {

// The game's side of the lifecycle; the platform (desktop player, phone host) calls these.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Whether a desktop window losing its focus now counts as going to the background (it
    // always does when minimised). By default it does not: the game keeps going behind others.
    virtual bool pausesOnFocusLoss() { return false; }
};

}  // namespace engine
