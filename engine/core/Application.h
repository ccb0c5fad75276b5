#pragma once
#include "engine/core/Lifecycle.h"

namespace engine {

// The game's side of the lifecycle. Platforms report edges to getLifecycle(), which pairs them and
// calls applicationDidEnterBackground/WillEnterForeground once each way; the game only reacts.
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

    Lifecycle& getLifecycle() { return lifecycle_; }

private:
    Lifecycle lifecycle_{*this};
};

}  // namespace engine
