/*
 * Plays sequences of window events into a WindowLifecycle and checks which of them reach the
 * application as background or foreground calls. Each case is a string of events and a string of
 * the same length with the expected answers, compared as a whole at the end. The application
 * decides through pausesOnFocusLoss whether losing the focus counts, or only minimising does.
 * Either way a second reason to be in the background sends nothing more, and the foreground call
 * waits until no counted reason is left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/desktop/WindowLifecycle.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

using engine::desktop::WindowLifecycle;

namespace {
// Records the lifecycle calls: 'B' background, 'F' foreground.
class RecordingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls += 'B'; }
    void applicationWillEnterForeground() override { calls += 'F'; }
    bool pausesOnFocusLoss() override { return runOn; }
    std::string calls;
    // Returned unchanged by pausesOnFocusLoss: true makes a lost focus send the app to the
    // background, false leaves that to minimising.
    bool runOn = false;
};

struct Case {
    const char* name;
    bool runOn;
    // m minimised, r restored, l focus lost, g focus gained
    const char* events;
    // What each event sent to the app: B, F, or '.' for nothing.
    const char* sent;
};

class WindowLifecycleTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Going to the background flushes the settings: keep them out of the user's folder.
        auto dir = std::filesystem::path(::testing::TempDir()) / "window-lifecycle";
        // The path is set before the store is reset, so a store created afterwards finds the new
        // folder.
        engine::FileUtils::getInstance()->setWritablePath(dir.string());
        engine::SettingsStore::resetInstance();
    }
    void TearDown() override { engine::SettingsStore::resetInstance(); }
};
}  // namespace

TEST_P(WindowLifecycleTest, SendsOneBackgroundAndOneForegroundAtTheRightEvents) {
    const Case& c = GetParam();
    RecordingApp app;
    app.runOn = c.runOn;
    WindowLifecycle window(app);
    std::string sent;
    for (const char* e = c.events; *e; ++e) {
        // Remembered so that the length afterwards tells whether this event caused a call.
        size_t before = app.calls.size();
        bool back = false;
        switch (*e) {
            case 'm':
                window.minimized();
                break;
            case 'l':
                window.focusLost();
                break;
            case 'r':
                back = window.restored();
                break;
            case 'g':
                back = window.focusGained();
                break;
        }
        // Adds one character for each event, which keeps sent lined up with c.events.
        sent += app.calls.size() > before ? app.calls.back() : '.';
        // restored() and focusGained() must return true exactly when they send the foreground
        // call. For 'm' and 'l' back stays false, so a foreground call there fails too.
        EXPECT_EQ(back, sent.back() == 'F') << "event " << (e - c.events);
    }
    EXPECT_EQ(sent, c.sent);
    // Before any call the app counts as in the foreground; the empty() check also guards back() on
    // an empty string.
    EXPECT_EQ(window.isInBackground(), !app.calls.empty() && app.calls.back() == 'B');
}

// The same events "lmrg" show both settings. With runOn true they give "B..F": the lost focus
// sends B, minimising adds nothing, restoring is not enough while the focus is away, and the focus
// brings F. With runOn false they give ".BF.", as only minimising and restoring count.
INSTANTIATE_TEST_SUITE_P(Sequences, WindowLifecycleTest,
                         ::testing::Values(Case{"TitleFocusOutAndBack", false, "lg", ".."},
                                           Case{"TitleMinimised", false, "mr", "BF"},
                                           Case{"TitleMinimisedWhileUnfocused", false, "lmrg", ".BF."},
                                           Case{"RunFocusOutAndBack", true, "lg", "BF"},
                                           Case{"RunFocusLostTwice", true, "llgg", "B.F."},
                                           Case{"RunUnfocusedThenMinimised", true, "lmrg", "B..F"},
                                           Case{"RunMinimisedThenUnfocused", true, "mlrg", "B..F"},
                                           Case{"RunRestoredBeforeTheFocus", true, "mrlg", "BFBF"},
                                           Case{"ForegroundWithoutBackground", false, "rg", ".."}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });
