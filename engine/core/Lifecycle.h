#pragma once
#include <functional>

namespace engine {

class Application;

// What a platform reports of the app's place on the screen. Each edge that sends the app away
// has one that brings it back: Hidden/Shown (a page's visibility), Minimised/Restored (a
// window), FocusLost/FocusGained (a window), OsPause/OsResume (a phone's activity).
enum class LifecycleEdge { Hidden, Shown, Minimised, Restored, FocusLost, FocusGained, OsPause, OsResume };

// The app's one lifecycle: platforms report edges as they come (repeated, in any order, or a
// "back" edge with no "away" edge before it, as a window shown at start-up); this pairs them.
// The app is in the background while any reason sends it away; the first reason calls
// Application::applicationDidEnterBackground and then keeps the store (setOnLeaving), the last one to
// clear calls applicationWillEnterForeground. Losing the focus is a reason only when the app
// says so at that moment (Application::pausesOnFocusLoss).
class Lifecycle {
public:
    explicit Lifecycle(Application& app) : app_(app) {}

    // True when this edge brought the app back to the foreground.
    bool report(LifecycleEdge edge);
    bool isInBackground() const { return away_ != 0; }

    // What leaving for the background keeps on every platform (the platform loop sets it to the
    // settings store's commit); nullptr for nothing.
    static void setOnLeaving(std::function<void()> keep);

private:
    Application& app_;
    unsigned away_ = 0;  // one bit a reason
};

}  // namespace engine
