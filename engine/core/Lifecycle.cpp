/*
 * Turns the platform's edges into bits of away_ and calls the application only when that mask
 * leaves zero or returns to it.
 */
#include "engine/core/Lifecycle.h"

#include "engine/core/Application.h"

namespace engine {
namespace {
std::function<void()> g_onLeaving;

// Separate bits let reasons overlap: hidden and minimised make 3, and Restored leaves 1, so the
// app stays in the background.
enum Reason : unsigned { kHidden = 1, kMinimised = 2, kUnfocused = 4, kOsPaused = 8 };
}  // namespace

void Lifecycle::setOnLeaving(std::function<void()> keep) { g_onLeaving = std::move(keep); }

bool Lifecycle::report(LifecycleEdge edge) {
    unsigned set = 0, cleared = 0;
    switch (edge) {
        case LifecycleEdge::Hidden:
            set = kHidden;
            break;
        case LifecycleEdge::Shown:
            cleared = kHidden;
            break;
        case LifecycleEdge::Minimised:
            set = kMinimised;
            break;
        case LifecycleEdge::Restored:
            cleared = kMinimised;
            break;
        case LifecycleEdge::FocusLost:
            if (app_.pausesOnFocusLoss()) set = kUnfocused;
            break;
        case LifecycleEdge::FocusGained:
            // Cleared without asking pausesOnFocusLoss(), so an answer that changed meanwhile
            // cannot leave the bit stuck.
            cleared = kUnfocused;
            break;
        case LifecycleEdge::OsPause:
            set = kOsPaused;
            break;
        case LifecycleEdge::OsResume:
            cleared = kOsPaused;
            break;
    }
    const unsigned was = away_;
    // A repeated edge, or a return without a departure, leaves the mask as it was and triggers
    // nothing.
    away_ = (away_ | set) & ~cleared;
    if (!was && away_) {
        app_.applicationDidEnterBackground();
        // A phone may end the app in the background without another word.
        if (g_onLeaving) g_onLeaving();
    } else if (was && !away_) {
        app_.applicationWillEnterForeground();
        return true;
    }
    return false;
}

}  // namespace engine
