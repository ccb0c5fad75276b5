#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Lifecycle.h"

using engine::LifecycleEdge;

namespace {
// Records the lifecycle calls: 'B' background, 'F' foreground, 'k' the store kept.
class RecordingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls += 'B'; }
    void applicationWillEnterForeground() override { calls += 'F'; }
    bool pausesOnFocusLoss() override { return runOn; }
    std::string calls;
    bool runOn = false;
};

struct Case {
    const char* name;
    bool runOn;  // a run is on: losing the focus pauses it
    // h hidden, s shown, m minimised, r restored, l focus lost, g focus gained, p OS pause, u OS resume
    const char* edges;
    // What each edge sent to the app: B (after which the store is kept), F, or '.' for nothing.
    const char* sent;
};

class LifecycleTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        engine::Lifecycle::setOnLeaving([this] { app.calls += 'k'; });
    }
    void TearDown() override { engine::Lifecycle::setOnLeaving(nullptr); }
    RecordingApp app;
};

LifecycleEdge edgeOf(char c) {
    switch (c) {
        case 'h':
            return LifecycleEdge::Hidden;
        case 's':
            return LifecycleEdge::Shown;
        case 'm':
            return LifecycleEdge::Minimised;
        case 'r':
            return LifecycleEdge::Restored;
        case 'l':
            return LifecycleEdge::FocusLost;
        case 'g':
            return LifecycleEdge::FocusGained;
        case 'p':
            return LifecycleEdge::OsPause;
        default:
            return LifecycleEdge::OsResume;
    }
}
}  // namespace

TEST_P(LifecycleTest, PairsTheEdgesIntoOneBackgroundAndOneForeground) {
    const Case& c = GetParam();
    app.runOn = c.runOn;
    engine::Lifecycle& lifecycle = app.getLifecycle();
    std::string sent;
    for (const char* e = c.edges; *e; ++e) {
        const std::string before = app.calls;
        const bool back = lifecycle.report(edgeOf(*e));
        const std::string now = app.calls.substr(before.size());
        if (now.empty()) {
            sent += '.';
        } else {
            EXPECT_TRUE(now == "Bk" || now == "F") << "edge " << (e - c.edges) << " sent " << now;
            sent += now[0];
        }
        EXPECT_EQ(back, sent.back() == 'F') << "edge " << (e - c.edges);
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(lifecycle.isInBackground(), !app.calls.empty() && app.calls.back() == 'k');
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LifecycleTest,
    ::testing::Values(
        Case{"TitleFocusOutAndBack", false, "lg", ".."}, Case{"TitleMinimised", false, "mr", "BF"},
        Case{"TitleMinimisedWhileUnfocused", false, "lmrg", ".BF."}, Case{"RunFocusOutAndBack", true, "lg", "BF"},
        Case{"RunFocusLostTwice", true, "llgg", "B.F."}, Case{"RunUnfocusedThenMinimised", true, "lmrg", "B..F"},
        Case{"RunMinimisedThenUnfocused", true, "mlrg", "B..F"},
        Case{"RunRestoredBeforeTheFocus", true, "mrlg", "BFBF"},
        Case{"ForegroundWithoutBackground", false, "rgsu", "...."}, Case{"PageHiddenAndShown", false, "hs", "BF"},
        Case{"PageHiddenTwice", false, "hhss", "B.F."}, Case{"PhonePausedAndResumed", false, "pu", "BF"},
        // A phone's activity: the window goes too, and comes back first.
        Case{"PhoneWindowAndActivity", true, "lmpgru", "B....F"},
        Case{"PhoneResumedBeforeTheWindow", false, "mpur", "B..F"}, Case{"MinimisedWhileHidden", false, "hmsr", "B..F"},
        Case{"ThriceRound", false, "pumrhs", "BFBFBF"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });
