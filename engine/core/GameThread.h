#pragma once
#include <functional>

namespace engine {

// Work that another thread hands to the game's thread: a phone host calls the library's natives
// on its own threads, but the scene graph, the event dispatcher and the log belong to the game's
// thread. Queued work runs in the order it was posted, once each, at the start of the next
// frame (Director::mainLoop).
class GameThread {
public:
    GameThread() = delete;

    // The calling thread becomes the game's thread. The director does this when it is made
    // and on every frame, so the thread that runs the frames is the game's.
    static void adoptCurrent();
    static bool isCurrent();

    // Runs `work` on the game's thread: at once when called there (after the work queued
    // before it, which keeps the order), otherwise at the start of the next frame.
    static void run(std::function<void()> work);

    // Runs what was queued, in order; work queued meanwhile waits for the next frame.
    static void runPending();
};

}  // namespace engine
